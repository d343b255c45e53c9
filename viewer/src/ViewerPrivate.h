#pragma once
// Routines of the viewer library for its control, view modes and tools.
#include <memory>

#include "com/Variant.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
}

namespace viewer {

// Where a new annotation stands: its anchor (energy, counts) and its label point.
struct AnnotationPlace {
  double beCoord = 0;
  double yCoord = 0;
  double xOffset = 0;
  double yOffset = 0;
};

// A new annotation bound to a new text binding on the chart, owned by parent (of kind
// parenttype) and placed on spec when given; not yet in any annotation collection.
// Caption and evtrack may be missing.
com::ComPtr<IAnnotation> CreateAnnotation(ISpectrumDataset* spec, const VARIANT& parent, SHORT parenttype,
                                          const std::shared_ptr<chart::Chart>& chart, const AnnotationPlace& place,
                                          _ViewCtl* viewer, const com::Variant& caption = com::Variant::missing(),
                                          const com::Variant& evtrack = com::Variant::missing());

}  // namespace viewer
