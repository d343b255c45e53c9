/*
 * Creates, replaces and fills the mark sets held in globals(), so that at most one set of element
 * lines and one of end marks is active. Element lines get a fresh set each time, while end marks
 * are gathered in one lasting set that is created on first use.
 */
#include "ElementMarks.h"

#include "Access.h"
#include "DataMarkObject.h"
#include "EndMarkObject.h"
#include "ViewCtlObject.h"
#include "ViewerPrivate.h"

namespace viewer {

com::Variant chartObjectOf(_ViewCtl* viewer) {
  com::ComPtr<IDispatch> chart;
  COM_CHECK(viewer->get_miGSControl(chart.out()));
  return com::Variant(chart.get());
}

com::ComPtr<_DataMark> newActiveDataMark(_ViewCtl* viewer, ISpectrumDataset* ds) {
  auto marks = com::make<DataMarkObject>();
  marks->setGSControl(chartObjectOf(viewer));
  marks->setCdoc(viewer);
  marks->setSpec(ds);
  // The global reference keeps the set alive after the caller drops its own, and replaces the set
  // that was active before.
  globals().ActiveDataMark = static_cast<_DataMark*>(marks.get());
  return com::ComPtr<_DataMark>(marks.get());
}

void markPeakLines(_ViewCtl* viewer, ISpectrumDataset* ds, IPeak* peak, double energy) {
  // When the switch is off, the set already active stays untouched.
  if (!globals().elementMarks) return;
  const auto marks = newActiveDataMark(viewer, ds);
  com::Variant table;
  COM_CHECK(viewer->get_scofield(&table));
  MarkElementLines(viewer, ds, peak, table, marks.get(), energy);
}

// The viewer and link are used only when a set has to be created; an existing set keeps the link
// it was given and reads that link's present ends. A mark matching a measured one already held is
// not added twice.
void addEndMarks(_ViewCtl* viewer, _Dlink* link, LONG colour, bool measured) {
  com::ComPtr<EndMarkObject> marks(com::implementationOf<EndMarkObject>(globals().ActiveEndMark.get()));
  if (!marks) {
    marks = com::make<EndMarkObject>();
    marks->setGSControl(chartObjectOf(viewer));
    marks->setCdoc(viewer);
    marks->setMarkLink(link);
    marks->setSpectrum(getObject(link, &_Dlink::get_CSpectrum).get());
    globals().ActiveEndMark = static_cast<_EndMark*>(marks.get());
  }
  marks->add(colour, measured);
}

// Marks are found by exact energy and counts of the link's present ends, so this has to run before
// the link's ends are moved.
void removeEndMarks(bool measured) {
  auto* marks = com::implementationOf<EndMarkObject>(globals().ActiveEndMark.get());
  if (marks) marks->remove(measured);
}

}  // namespace viewer
