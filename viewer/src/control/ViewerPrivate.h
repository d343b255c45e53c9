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

// Takes the group's and its peaks' drawings off the chart and unbinds them, removing the
// peaks' annotations; with keep 0 the peaks and the group leave the data model too. Goes on
// past a failing step and raises the first failure at the end.
void DetachCompositionGroup(ICompositionGroup* cg, SHORT keep);

// Appends to the marks one mark per line of the table (columns: 0 label, 1 atomic number,
// 2 energy, 3 cross-section, 6 symbol, 7 name) of the peak's element ("AtomID" "Z:energy")
// within the energies of the dataset's curve, both ends included; `be` marks the anchor line.
// Ends silently at the first error, keeping the marks appended.
void MarkElementLines(IDispatch* viewer, ISpectrumDataset* ds, IPeak* pk, const VARIANT& table, _DataMark* marks,
                      double be);
// Appends one mark per line of the element named by symbol or name, in any letter case.
void MarkElementLinesByName(const VARIANT& table, _DataMark* marks, const VARIANT& text);

}  // namespace viewer
