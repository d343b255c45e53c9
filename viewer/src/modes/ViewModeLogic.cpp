/*
 * Turns a mode code into a row of a fixed table and drives the toolbar and the mode objects from
 * it. switchTo leaves the old mode if the code differs, settles the codes "DO" and "SU", then
 * enters the new mode. The current mode is held only as the string mmode_ and looked up again for
 * every key or peak, so a code without a row, such as "NO", forwards nothing. The chart and the
 * pop-up menu are stored here and reach a mode when it is entered, so they should be set before
 * the switch.
 */
#include "ViewModeLogic.h"

#include "ViewCtlObject.h"
#include "ViewerPeers.h"
#include "com/Bstr.h"
#include "ui/NoCase.h"

namespace viewer {

// A row with a null band is still found by current(), so keys and peaks can reach its mode, but
// switchable() rejects it and it is neither left nor entered.
struct ViewModeLogic::Entry {
  const char* code;
  std::size_t mode;  // in the order of ViewModeSet
  const char* band;  // null for the mode no code enters
  const char* tool;
  bool toolMode;      // entered with the panel choice and given the viewer at every entry
  bool takesPopMenu;  // given the spectrum tools' pop-up menu
  SHORT page;         // the composition table's page after entering, 0 for none
};

namespace {

constexpr const char* kGBand = "mnuGBand";
constexpr const char* kTools = "mnuTools";

std::string upper(std::string_view text) {
  std::string result(text);
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

void setPagenum(SHORT page) {
  try {
    // The cast gives null when no table is current or it is of another type, and the page is then
    // left alone.
    if (auto* table = dynamic_cast<CompositionTablePeer*>(compositionTables().current())) table->setPagenum(page);
  } catch (const std::exception&) {
    // A table that refuses leaves the switch complete.
  }
}

}  // namespace

const ViewModeLogic::Entry* ViewModeLogic::entryOf(const std::string& code) {
  static const Entry kEntries[] = {
      {"Z", 0, kGBand, "mnuZoom", false, false, 0},          {"A", 1, kGBand, "mnuArea", false, false, 1},
      {"P", 2, kGBand, "mnuPeak", false, false, 2},          {"AS", 3, kTools, "mnuAdd", true, true, 0},
      {"SS", 4, kTools, "mnuSubtract", true, true, 0},       {"SB", 5, nullptr, nullptr, false, false, 0},
      {"ST", 6, kTools, "mnuSubSat", true, false, 0},        {"IS", 7, kTools, "mnuIntegrate", true, false, 0},
      {"DS", 8, kTools, "mnuDifferentiate", true, false, 0}, {"S", 9, kTools, "mnuSmooth", true, true, 0}};
  // Codes match in any case: "as" finds the row "AS".
  const std::string sought = upper(code);
  for (const Entry& entry : kEntries)
    if (sought == entry.code) return &entry;
  return nullptr;
}

ViewModeLogic::ViewModeLogic(ViewModeSet modes) : modes_(std::move(modes)) {}

ViewMode& ViewModeLogic::modeOf(const Entry& entry) const { return *modes_.at(entry.mode); }

ViewMode* ViewModeLogic::modeObject(const std::string& code) const {
  const Entry* entry = entryOf(code);
  return entry ? &modeOf(*entry) : nullptr;
}

const ViewModeLogic::Entry* ViewModeLogic::current() const { return entryOf(mmode_); }

const ViewModeLogic::Entry* ViewModeLogic::switchable(const std::string& code) {
  const Entry* entry = entryOf(code);
  return entry && entry->band ? entry : nullptr;
}

void ViewModeLogic::setActiveBar(IDispatch* value) {
  activeBar_ = value ? com::ComPtr<IDispatch>(value).query<IActiveBar>() : nullptr;
  // The result of entryOf is used unchecked because these three codes are fixed rows of the table.
  for (const char* code : {"A", "Z", "P"}) modeOf(*entryOf(code)).setActiveBar(value);
}

// Only stored: a mode already running receives the new chart at its next entry.
void ViewModeLogic::setChartObj(IDispatch* value) { chartObj_ = value; }
com::ComPtr<IDispatch> ViewModeLogic::popDualMode() { return popDualMode_; }
void ViewModeLogic::setPopDualMode(IDispatch* value) { popDualMode_ = value; }

void ViewModeLogic::setViewobj(_ViewCtl* value) {
  viewobj_ = linkOf(value);
  for (const ViewModePtr& mode : modes_) mode->setViewctl(value);
}

void ViewModeLogic::setCdoc(IEDoc* value) { cdoc_ = value; }
void ViewModeLogic::setMmode(std::string_view value) { mmode_ = value; }
com::Bstr ViewModeLogic::mmode() { return com::Bstr(mmode_); }

void ViewModeLogic::setviewMode(BSTR* M) {
  // The switch works on a copy, so one that throws leaves the caller's string as it was.
  std::string code(com::view(*M));
  switchTo(code);
  SysFreeString(*M);
  *M = com::Bstr(code).Detach();
}

com::ComPtr<IEDoc> ViewModeLogic::viewerDocument() {
  com::ComPtr<IEDoc> doc;
  if (auto viewer = controlOf(viewobj_)) COM_CHECK(viewer->get_cdoc(doc.out()));
  return doc;
}

void ViewModeLogic::setGShoIt(bool value) {
  if (auto viewer = controlOf(viewobj_)) COM_CHECK(viewer->put_GShoIt(value ? VARIANT_TRUE : VARIANT_FALSE));
}

void ViewModeLogic::switchTo(std::string& code) {
  std::string requested = upper(code);
  cdoc_ = viewerDocument();
  const Entry* left = switchable(mmode_);
  // "DO" keeps zoom mode as it is.
  const std::string current = upper(mmode_);
  const bool keepZoom = requested == "DO" && current == "Z";
  // Asking for the current code again skips leave() but still runs enter(): "P" during "P" sets
  // the mode up anew.
  if (left && requested != current && !keepZoom) leave(*left);
  // Read before "DO" unchecks the tool; the value is 1 to show the panel and 0 to run at once.
  SHORT shoFrm = toolChecked(kTools, "mnuShoSetUp") ? 1 : 0;
  // "DO" runs the current mode again without its panel. With "AS" current, "AS" is left above,
  // requested and code both become "AS", and it is entered below with shoFrm 2.
  if (requested == "DO") {
    checkTool(kTools, "mnuShoSetUp", false);
    checkTool(kTools, "mnuDoit", true);
    setGShoIt(false);
    if (keepZoom) return;
    shoFrm = 2;
    requested = current;
    code = mmode_;
  }
  // "SU" enters no mode; the old one was left above. With a toolbar present, a following "AS"
  // finds mnuShoSetUp checked and enters with shoFrm 1.
  if (requested == "SU") {
    checkTool(kTools, "mnuDoit", false);
    checkTool(kTools, "mnuShoSetUp", true);
    setGShoIt(true);
    mmode_ = "NO";
    return;
  }
  const Entry* entered = switchable(requested);
  if (!entered) {
    // A code that names no mode leaves no mode behind with the chart.
    if (left) mmode_ = "NO";
    return;
  }
  enter(*entered, shoFrm);
}

void ViewModeLogic::leave(const Entry& entry) {
  ViewMode& mode = modeOf(entry);
  checkTool(entry.band, entry.tool, false);
  // The mode leaves while it still has its chart, document and menu; they are taken away only
  // afterwards. Its viewer is not cleared.
  mode.leave();
  mode.setChartObj(nullptr);
  mode.setSpecDoc(nullptr);
  if (entry.takesPopMenu) mode.setPopDualMode(nullptr);
}

void ViewModeLogic::enter(const Entry& entry, SHORT shoFrm) {
  ViewMode& mode = modeOf(entry);
  checkTool(entry.band, entry.tool, true);
  // Set before mode.enter(), so anything that asks for the current mode during the entry gets the
  // new code.
  mmode_ = entry.code;
  mode.setChartObj(chartObj_.get());
  // Zoom and peak mode are not given the viewer here and rely on the one from setViewobj().
  if (entry.code == std::string_view("A") || entry.toolMode) mode.setViewctl(controlOf(viewobj_).get());
  mode.setSpecDoc(viewerDocument().get());
  if (entry.takesPopMenu) mode.setPopDualMode(popDualMode_.get());
  const bool entered = mode.enter(shoFrm, true);
  if (entry.page) setPagenum(entry.page);
  if (!entered && entry.code == std::string_view("SS")) {
    // The subtract mode that could not start keeps no chart events.
    leave(entry);
    // "SU" has no row in the table, so no keys are forwarded and the next switch has nothing to
    // leave.
    mmode_ = "SU";
  }
}

void ViewModeLogic::checkTool(const char* band, const char* tool, bool checked) {
  // Without a toolbar the modes still switch; a band or tool that comes back null is passed over
  // as well.
  if (!activeBar_) return;
  com::ComPtr<IBand> found;
  COM_CHECK(activeBar_->get_Bands(com::Bstr(band).get(), found.out()));
  com::ComPtr<ITool> item;
  if (found) COM_CHECK(found->get_Tools(com::Bstr(tool).get(), item.out()));
  if (item) COM_CHECK(item->put_Checked(checked ? VARIANT_TRUE : VARIANT_FALSE));
}

bool ViewModeLogic::toolChecked(const char* band, const char* tool) {
  if (!activeBar_) return false;
  com::ComPtr<IBand> found;
  COM_CHECK(activeBar_->get_Bands(com::Bstr(band).get(), found.out()));
  com::ComPtr<ITool> item;
  if (found) COM_CHECK(found->get_Tools(com::Bstr(tool).get(), item.out()));
  // Stays false when the band or tool is not found, which switchTo reads as shoFrm 0.
  VARIANT_BOOL checked = VARIANT_FALSE;
  if (item) COM_CHECK(item->get_Checked(&checked));
  return checked != VARIANT_FALSE;
}

com::Variant ViewModeLogic::keydown(SHORT* keycode, SHORT* Shift) {
  if (const Entry* entry = current()) modeOf(*entry).keydown(keycode, Shift);
  return {};
}

com::Variant ViewModeLogic::keyUp(SHORT* keycode, SHORT* Shift) {
  if (const Entry* entry = current()) modeOf(*entry).keyUp(keycode, Shift);
  return {};
}

com::ComPtr<IPeak> ViewModeLogic::currentPeak() {
  const Entry* entry = current();
  // Row 0 is zoom mode, which is kept out of the peak traffic here and in setCurrentPeak().
  if (!entry || entry->mode == 0) return nullptr;
  return modeOf(*entry).currentPeak();
}

void ViewModeLogic::setCurrentPeak(IPeak* value) {
  const Entry* entry = current();
  if (entry && entry->mode != 0) modeOf(*entry).setCurrentPeak(value);
}

}  // namespace viewer
