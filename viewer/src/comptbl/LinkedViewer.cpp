/*
 * Reaches the viewer through late-bound calls by member name. The readers first test for a viewer
 * and then check the type of the object or array that came back, so an unsuitable answer becomes
 * null or an empty list. The commands pass their arguments on as variants. scofield turns the
 * viewer's array into plain lines, which findLine searches by label.
 */
#include "LinkedViewer.h"

#include "com/Dispatch.h"
#include "ui/NoCase.h"

namespace viewer::comptbl {
namespace {

template <class T>
com::ComPtr<T> objectIn(const com::Variant& value) {
  // Only a plain, non-null VT_DISPATCH counts; an empty variant, for one, gives null.
  if (value.type() != VT_DISPATCH || !value.pdispVal) return nullptr;
  return com::ComPtr<IDispatch>(value.pdispVal).query<T>();
}

// A field of the table as the viewer hands it out: (field, row), both from 0.
com::Variant fieldAt(const com::SafeArray& rows, LONG field, LONG row) {
  // SafeArrayGetElement takes the first dimension's index first and copies the element out, so the
  // variant owns what it receives.
  LONG index[2] = {field, row};
  com::Variant value;
  COM_CHECK(SafeArrayGetElement(rows.get(), index, static_cast<VARIANT*>(&value)));
  return value;
}

double numberAt(const com::SafeArray& rows, LONG field, LONG row) {
  com::Variant number;
  // A field that does not convert to a number reads as 0 and does not stop the table from loading.
  return SUCCEEDED(fieldAt(rows, field, row).tryChange(VT_R8, number)) ? number.dblVal : 0;
}

}  // namespace

com::ComPtr<IEDoc> LinkedViewer::document() const {
  return viewer_ ? objectIn<IEDoc>(com::getProperty(viewer_.get(), "cdoc")) : nullptr;
}

com::ComPtr<ISpectrumDataset> LinkedViewer::currentSpectrum() const {
  return viewer_ ? objectIn<ISpectrumDataset>(com::getProperty(viewer_.get(), "CSpectrum")) : nullptr;
}

SHORT LinkedViewer::cycle() const { return viewer_ ? com::getProperty(viewer_.get(), "ccycle").toShort() : 0; }

std::vector<ScofieldLine> LinkedViewer::scofield() const {
  std::vector<ScofieldLine> lines;
  if (!viewer_) return lines;
  com::Variant table = com::getProperty(viewer_.get(), "scofield");
  if (!table.isArray() || !table.parray) return lines;
  com::SafeArray rows(table.parray);
  // The SafeArray now owns the array; marking the variant empty keeps it from freeing the same
  // array again.
  table.vt = VT_EMPTY;
  // Fields up to offset 5 are read below, so a table with five fields is turned down whole and
  // yields no lines.
  if (rows.dims() != 2 || rows.vartype() != VT_VARIANT || rows.count(1) < 6) return lines;
  for (LONG row = rows.lbound(2); row <= rows.ubound(2); ++row) {
    const LONG f = rows.lbound(1);
    com::Variant text;
    // A row whose label cannot be read is kept with an empty one. Dropping it would shift the
    // later rows, and lineLabel picks lines by row number.
    lines.push_back({SUCCEEDED(fieldAt(rows, f, row).tryChange(VT_BSTR, text)) ? text.toString() : std::string(),
                     numberAt(rows, f + 3, row), numberAt(rows, f + 4, row), numberAt(rows, f + 5, row)});
  }
  return lines;
}

void LinkedViewer::setBeShift(double shift) { com::putProperty(viewer_.get(), "BeShift", com::Variant(shift)); }

void LinkedViewer::setCurrentPeak(IPeak* peak) {
  // PROPERTYPUTREF assigns the object itself, as a Set does in Visual Basic, where a plain put
  // could assign its default value.
  com::invokeByName(viewer_.get(), "CurrentPeak", DISPATCH_PROPERTYPUTREF,
                    {com::Variant(static_cast<IDispatch*>(peak))});
}

void LinkedViewer::resetElementList() { com::callMethod(viewer_.get(), "ResetElementList"); }

void LinkedViewer::areaRemoved(IPeak* area) {
  com::callMethod(viewer_.get(), "AreaRemoved", {com::Variant(static_cast<IDispatch*>(area))});
}

void LinkedViewer::compRemoved(ICompositionGroup* group) {
  com::callMethod(viewer_.get(), "CompRemoved", {com::Variant(static_cast<IDispatch*>(group))});
}

void LinkedViewer::repaintChart() {
  const com::Variant chart = com::getProperty(viewer_.get(), "miGSControl");
  // When the viewer hands out no chart object there is nothing to repaint, and the call is left
  // out.
  if (chart.type() == VT_DISPATCH && chart.pdispVal) com::callMethod(chart.pdispVal, "Repaint");
}

std::optional<std::size_t> findLine(const std::vector<ScofieldLine>& lines, const std::string& label) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (ui::equalNoCase(lines[i].label, label)) return i;
  return std::nullopt;
}

}  // namespace viewer::comptbl
