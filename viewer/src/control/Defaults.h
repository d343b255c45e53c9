#pragma once
// Routines of the viewer library on a document's drawings, for the control, the view modes
// and the spectrum tools.
#include <memory>

#include "com/Com.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
}

namespace viewer {

// The text binding whose label point (which = 1) or anchor (which = 0) lies within the
// hot-spot size of (x, y): the document's annotations first, then each visible dataset's,
// then its peaks' (by their label only). Null when none; which is then left as it was.
com::ComPtr<IDispatch> FindAnnotationAt(IEDoc* doc, SHORT x, SHORT y, SHORT& which);

// Takes every group of the dataset, with its peaks and their annotations, off the chart and
// out of the dataset, last first; the groups keep their cleared bindings. Goes on past a
// failing step and shows the first failure at the end.
void DetachCompositionGraphics(const std::shared_ptr<chart::Chart>& chart, ISpectrumDataset* ds);

// Takes the dataset out of its document, then its curve, its groups' and peaks' series and
// its annotations off the chart (`chart`, the viewer's), cutting their bindings; its groups
// stay, empty. A dataset that cannot leave its document is left whole. Goes on past a
// failing step and shows the first failure at the end.
void DetachDatasetGraphics(ISpectrumDataset* ds, chart::Chart& chart);

}  // namespace viewer
