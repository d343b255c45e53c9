// The mode dispatcher as a script client drives it, by name, over recording modes on the
// viewer's own toolbar.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CompositionTableDouble.h"
#include "ViewCtlObject.h"
#include "ViewModeLogic.h"
#include "ViewerTest.h"
#include "Surface.h"

namespace viewer::test {
namespace {

// A code's place here is its mode's slot in the ViewModeSet the fixture fills, so the table needs
// at least as many entries as the set has slots. The expected order of the viewer calls in the
// first test is this same order.
const char* const kCodes[] = {"Z", "A", "P", "AS", "SS", "SB", "ST", "IS", "DS", "S"};

// Writes each call the dispatcher makes into one log: "IS.enter 2", "A.leave", "Z.chart", ...
class RecordingMode : public ViewMode {
 public:
  // The log is held by reference, so calls to different modes land in one sequence and the vector
  // must outlive the modes.
  RecordingMode(std::string code, std::vector<std::string>& log) : code_(std::move(code)), log_(log) {}

  void setChartObj(IDispatch* chart) override { note(chart ? "chart" : "chart none"); }
  void setViewctl(_ViewCtl* viewer) override { note(viewer ? "viewer" : "viewer none"); }
  com::ComPtr<IEDoc> specDoc() override { return doc_; }
  void setSpecDoc(IEDoc* doc) override {
    doc_ = doc;
    note(doc ? "doc" : "doc none");
  }
  // An entry with newSetup false would be logged with " old" at its end. No expected log here has
  // that ending, so the compared entries also assert that newSetup was true.
  bool enter(SHORT shoFrm, bool newSetup) override {
    note("enter " + std::to_string(shoFrm) + (newSetup ? "" : " old"));
    return enters;
  }
  void leave() override { note("leave"); }
  // Logs the key as it came, then sets it to 0 so that a test can see the change travel back
  // through the reference.
  com::Variant keydown(SHORT* keycode, SHORT* Shift) override {
    note("keydown " + std::to_string(*keycode) + "," + std::to_string(*Shift));
    *keycode = 0;
    return {};
  }
  com::Variant keyUp(SHORT* keycode, SHORT*) override {
    note("keyup " + std::to_string(*keycode));
    return {};
  }
  com::ComPtr<IPeak> currentPeak() override { return peak; }
  // With takesPeak false the peak is dropped without an error, and currentPeak keeps answering
  // what it held before, which is null in a new mode.
  void setCurrentPeak(IPeak* value) override {
    if (takesPeak) peak = value;
  }
  void setActiveBar(IDispatch* bar) override { note(bar ? "bar" : "bar none"); }
  void setPopDualMode(IDispatch* menu) override { note(menu ? "menu" : "menu none"); }

  // The answer of enter. The call is logged either way, so a refused entry still shows in the log.
  bool enters = true;
  bool takesPeak = false;
  com::ComPtr<IPeak> peak;

 private:
  void note(const std::string& what) { log_.push_back(code_ + "." + what); }

  std::string code_;
  std::vector<std::string>& log_;
  com::ComPtr<IEDoc> doc_;
};

class ViewModeLogicTest : public ViewerTest {
 protected:
  // Builds the dispatcher over ten recording modes and gives it the viewer's own parts, in the
  // place of a host. The tests then start with an empty log and no mode switched to.
  ViewModeLogicTest() {
    ViewModeSet modes;
    for (std::size_t i = 0; i < modes.size(); ++i) {
      auto mode = std::make_shared<RecordingMode>(kCodes[i], log);
      // Raw pointers, for the tests to adjust a mode later. The shared pointers in the set own the
      // modes, and the set is moved into the dispatcher, so these are good only while it lives.
      recording[kCodes[i]] = mode.get();
      modes[i] = mode;
    }
    // These four keep a peak put to them; the rest ignore it, which CurrentPeakFollowsTheMode
    // relies on for IS.
    for (const char* code : {"A", "P", "ST", "SB"}) recording[code]->takesPeak = true;
    logic = com::make<ViewModeLogic>(std::move(modes));
    dispatch = com::ComPtr<IDispatch>(static_cast<_ViewModeLogic*>(logic.get()));
    // The viewer's own dispatcher starts in zoom mode; this one starts fresh on its toolbar.
    tool("mnuGBand", "mnuZoom").setChecked(false);
    // The bar, chart and menu come from the same viewer that checkedTools and gShoIt read, so what
    // the dispatcher changes there is visible to the tests.
    putProperty(dispatch.get(), "ActiveBar", getProperty(viewer.get(), "MDocBar"));
    putProperty(dispatch.get(), "ChartObj", getProperty(viewer.get(), "miGSControl"));
    putProperty(dispatch.get(), "PopDualMode", getProperty(viewer.get(), "popSetSpecs"));
    putProperty(dispatch.get(), "viewobj", Variant(static_cast<IDispatch*>(viewer.get())));
    // The puts above already reach the modes and are logged; without this each test would find
    // those calls in front of its own.
    log.clear();
  }

  ui::Tool& tool(const char* band, const char* name) { return *object().surface()->toolbar().band(band)->tool(name); }
  ViewCtlObject& object() { return *com::implementationOf<ViewCtlObject>(viewer.get()); }
  // Switches by name with the code by reference; answers the code as the call left it.
  std::string switchTo(const std::string& code) {
    // A named Variant, because the dispatcher may write another code into it: after IS, "DO" comes
    // back as "IS".
    Variant text(code);
    callMethod(dispatch.get(), "SetviewMode", {Variant::byRef(&text)});
    return text.toString();
  }
  std::string mode() { return getProperty(dispatch.get(), "Mmode").toString(); }
  // Names the checked tools of both bands, sorted so that the order on the toolbar doesn't matter.
  // mnuMarkers is passed over, so its state never affects a comparison.
  std::vector<std::string> checkedTools() {
    std::vector<std::string> names;
    for (const char* band : {"mnuGBand", "mnuTools"})
      for (ui::Tool* item : object().surface()->toolbar().band(band)->tools())
        if (item->isChecked() && item->name() != "mnuMarkers") names.push_back(item->name().toStdString());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool gShoIt() { return getProperty(viewer.get(), "GShoIt").toBool(); }

  com::ComPtr<_ViewCtl> viewer = makeViewer();
  // Declared before logic, so it is destroyed after the dispatcher and the modes that refer to it.
  std::vector<std::string> log;
  std::map<std::string, RecordingMode*> recording;
  com::ComPtr<ViewModeLogic> logic;
  com::ComPtr<IDispatch> dispatch;
};

// Puts the bar and the viewer again, now with an empty log. The bar goes to three modes only, A
// before Z before P, while the viewer goes to all ten in the order of kCodes.
TEST_F(ViewModeLogicTest, BarAndViewerReachTheModesInTheirOrder) {
  putProperty(dispatch.get(), "ActiveBar", getProperty(viewer.get(), "MDocBar"));
  putProperty(dispatch.get(), "viewobj", Variant(static_cast<IDispatch*>(viewer.get())));
  const std::vector<std::string> expected{"A.bar",     "Z.bar",     "P.bar",     "Z.viewer",  "A.viewer",
                                          "P.viewer",  "AS.viewer", "SS.viewer", "SB.viewer", "ST.viewer",
                                          "IS.viewer", "DS.viewer", "S.viewer"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(getProperty(dispatch.get(), "PopDualMode").pdispVal, getProperty(viewer.get(), "popSetSpecs").pdispVal);
}

struct SwitchCase {
  const char* name;
  // They set the starting state: {"A", "SU"} gives one with no mode to leave but mnuShoSetUp
  // checked.
  std::vector<std::string> before;  // switches made first, their calls not looked at
  std::string code;
  std::string mode;
  // Differs from code only where the dispatcher rewrites it: "DO" becomes "IS" after IS and "NO"
  // with no mode, but stays "DO" after Z. A lower case "a" also stays as typed, though Mmode reads
  // "A".
  std::string codeAfter;  // the caller's code after the call
  // Compared in order and in full, so an extra or missing call fails the case.
  std::vector<std::string> calls;
  std::vector<std::string> checked;
};

class Switching : public ViewModeLogicTest, public ::testing::WithParamInterface<SwitchCase> {};

// Only the last switch is judged: the log is emptied after the earlier ones, while the mode and
// checked tools they left carry over.
TEST_P(Switching, LeavesEntersAndChecks) {
  const SwitchCase& c = GetParam();
  for (const std::string& code : c.before) switchTo(code);
  log.clear();
  EXPECT_EQ(switchTo(c.code), c.codeAfter);
  EXPECT_EQ(mode(), c.mode);
  EXPECT_EQ(log, c.calls);
  std::vector<std::string> checked = c.checked;
  std::sort(checked.begin(), checked.end());
  EXPECT_EQ(checkedTools(), checked);
}

// The number passed to enter follows the panel choice: 0 with none made, 1 for DS after "SU", 2
// for IS after "DO". Leaving always precedes entering and takes the chart and document away, and
// AS also loses the menu it was given. "DO" after IS leaves and enters the same mode, whereas "A"
// after A enters again without leaving. An unknown code unchecks mnuPeak when it leaves P, but
// with no mode current it leaves mnuShoSetUp checked.
INSTANTIATE_TEST_SUITE_P(
    Codes, Switching,
    ::testing::Values(
        SwitchCase{"FreshZoom", {}, "Z", "Z", "Z", {"Z.chart", "Z.doc", "Z.enter 0"}, {"mnuZoom"}},
        SwitchCase{"AreaAgainIsEnteredWithoutLeaving",
                   {"A"},
                   "A",
                   "A",
                   "A",
                   {"A.chart", "A.viewer", "A.doc", "A.enter 0"},
                   {"mnuArea"}},
        SwitchCase{"LowerCaseCode",
                   {"Z"},
                   "a",
                   "A",
                   "a",
                   {"Z.leave", "Z.chart none", "Z.doc none", "A.chart", "A.viewer", "A.doc", "A.enter 0"},
                   {"mnuArea"}},
        SwitchCase{"ToolModeTakesTheMenu",
                   {"Z"},
                   "S",
                   "S",
                   "S",
                   {"Z.leave", "Z.chart none", "Z.doc none", "S.chart", "S.viewer", "S.doc", "S.menu", "S.enter 0"},
                   {"mnuSmooth"}},
        SwitchCase{"DoItReentersTheToolWithItsPanelHidden",
                   {"IS"},
                   "DO",
                   "IS",
                   "IS",
                   {"IS.leave", "IS.chart none", "IS.doc none", "IS.chart", "IS.viewer", "IS.doc", "IS.enter 2"},
                   {"mnuIntegrate", "mnuDoit"}},
        SwitchCase{"DoItKeepsZoomAsItIs", {"Z"}, "DO", "Z", "DO", {}, {"mnuZoom", "mnuDoit"}},
        SwitchCase{
            "SetUpLeavesForNone", {"A"}, "SU", "NO", "SU", {"A.leave", "A.chart none", "A.doc none"}, {"mnuShoSetUp"}},
        SwitchCase{"NothingIsLeftAfterSetUp", {"A", "SU"}, "DO", "NO", "NO", {}, {"mnuDoit"}},
        SwitchCase{"ToolAfterSetUpShowsItsPanel",
                   {"A", "SU"},
                   "DS",
                   "DS",
                   "DS",
                   {"DS.chart", "DS.viewer", "DS.doc", "DS.enter 1"},
                   {"mnuDifferentiate", "mnuShoSetUp"}},
        SwitchCase{"UnknownCodeLeavesForNone", {"P"}, "XX", "NO", "XX", {"P.leave", "P.chart none", "P.doc none"}, {}},
        SwitchCase{"BackgroundCodeEntersNothing",
                   {"AS"},
                   "SB",
                   "NO",
                   "SB",
                   {"AS.leave", "AS.chart none", "AS.doc none", "AS.menu none"},
                   {}},
        SwitchCase{"UnknownCodeWithNoModeKeepsTheCode", {"A", "SU"}, "XX", "NO", "XX", {}, {"mnuShoSetUp"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both codes are sent with no mode entered, so the choice is stored on the viewer without any mode
// taking part.
TEST_F(ViewModeLogicTest, DoItAndSetUpSetTheViewersPanelChoice) {
  switchTo("SU");
  EXPECT_TRUE(gShoIt());
  switchTo("DO");
  EXPECT_FALSE(gShoIt());
}

// When SS refuses, it is left like any entered mode, with its chart, document and menu taken away.
// Mmode then reads "SU", yet no tool is checked, unlike a switch by the code "SU", which checks
// mnuShoSetUp. The switch to Z at the end shows that this "SU" counts as no mode: nothing is left
// first.
TEST_F(ViewModeLogicTest, AFailedSubtractEntryLeavesTheModeBeforeRecordingSetUp) {
  switchTo("A");
  recording["SS"]->enters = false;
  log.clear();
  switchTo("SS");
  EXPECT_EQ(mode(), "SU");
  const std::vector<std::string> expected{"A.leave",   "A.chart none",  "A.doc none",  "SS.chart",
                                          "SS.viewer", "SS.doc",        "SS.menu",     "SS.enter 0",
                                          "SS.leave",  "SS.chart none", "SS.doc none", "SS.menu none"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(checkedTools().empty());
  log.clear();
  switchTo("Z");
  EXPECT_EQ(log, (std::vector<std::string>{"Z.chart", "Z.doc", "Z.enter 0"})) << "the next switch leaves nothing";
}

// The refusal of IS is not acted on: it stays current, where SS would have been left.
TEST_F(ViewModeLogicTest, OtherToolsThatFailToEnterStay) {
  recording["IS"]->enters = false;
  switchTo("IS");
  EXPECT_EQ(mode(), "IS");
}

// One key Variant serves both calls. Keydown logs 39 and the mode sets it to 0, so KeyUp logs 0; a
// copy made on the way would have logged 39 again.
TEST_F(ViewModeLogicTest, KeysReachTheCurrentModeByReference) {
  switchTo("A");
  log.clear();
  Variant key(SHORT{39}), shift(SHORT{1});
  callMethod(dispatch.get(), "Keydown", {Variant::byRef(&key), Variant::byRef(&shift)});
  callMethod(dispatch.get(), "KeyUp", {Variant::byRef(&key), Variant::byRef(&shift)});
  EXPECT_EQ(log, (std::vector<std::string>{"A.keydown 39,1", "A.keyup 0"}));
  EXPECT_EQ(key.toLong(), 0) << "the mode's change reaches the caller";
  // Switching to SB by code ends in "NO", so the test makes it current by putting Mmode, in lower
  // case. The key is still 0 from the calls before.
  putProperty(dispatch.get(), "Mmode", Variant("sb"));
  log.clear();
  callMethod(dispatch.get(), "Keydown", {Variant::byRef(&key), Variant::byRef(&shift)});
  EXPECT_EQ(log, (std::vector<std::string>{"SB.keydown 0,1"})) << "the background mode gets keys when current";
}

// The log isn't cleared after the Mmode puts, so the last check also covers them: putting these
// values must call no mode either.
TEST_F(ViewModeLogicTest, KeysInNoModeGoNowhere) {
  for (const char* code : {"NO", "SU", ""}) {
    putProperty(dispatch.get(), "Mmode", Variant(code));
    Variant key(SHORT{27}), shift(SHORT{0});
    callMethod(dispatch.get(), "Keydown", {Variant::byRef(&key), Variant::byRef(&shift)});
    callMethod(dispatch.get(), "KeyUp", {Variant::byRef(&key), Variant::byRef(&shift)});
  }
  EXPECT_TRUE(log.empty());
}

// Each mode holds its own peak and the dispatcher answers for the current one, so the peak seen
// changes with every switch.
TEST_F(ViewModeLogicTest, CurrentPeakFollowsTheMode) {
  auto spec = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  putProperty(spec.get(), "Data", countsOf(std::vector<LONG>(20, 100)));
  putProperty(spec.get(), "LowBe", Variant(280.0));
  putProperty(spec.get(), "DBe", Variant(0.1));
  // The points 10, 10 and 2 lie within the 20 counts. held keeps the peak referenced while the raw
  // pointer below is compared.
  const Variant held = callMethod(spec.get(), "AddAreaPeak", {LONG{10}, LONG{10}, LONG{2}, LONG{1}, LONG{1}, false});
  IDispatch* peak = held.pdispVal;
  switchTo("A");
  putProperty(dispatch.get(), "CurrentPeak", held);
  EXPECT_EQ(getProperty(dispatch.get(), "CurrentPeak").pdispVal, peak);
  switchTo("IS");
  putProperty(dispatch.get(), "CurrentPeak", held);
  EXPECT_EQ(getProperty(dispatch.get(), "CurrentPeak").pdispVal, nullptr) << "the integrate mode keeps no peak";
  switchTo("Z");
  EXPECT_EQ(getProperty(dispatch.get(), "CurrentPeak").pdispVal, nullptr);
  switchTo("A");
  EXPECT_EQ(getProperty(dispatch.get(), "CurrentPeak").pdispVal, peak) << "a mode left keeps its peak";
}

// The table is not handed to the dispatcher; being alive during the switches is enough for them to
// reach it. A turns page 1 and P page 2, and IS adds none.
TEST_F(ViewModeLogicTest, AreaAndPeakTurnTheCompositionTablesPage) {
  CompositionTableDouble table;
  switchTo("A");
  switchTo("P");
  switchTo("IS");
  EXPECT_EQ(table.pages, (std::vector<SHORT>{1, 2}));
}

class RefusingTable : public CompositionTableDouble {
 public:
  void setPagenum(SHORT) override { throw std::runtime_error("no such page"); }
};

// The switch to A runs before any table exists. The switch to P meets one that throws, and must
// still record the mode and move the check to mnuPeak.
TEST_F(ViewModeLogicTest, AMissingOrRefusingTableLeavesTheSwitchComplete) {
  switchTo("A");
  EXPECT_EQ(mode(), "A");
  RefusingTable table;
  switchTo("P");
  EXPECT_EQ(mode(), "P");
  EXPECT_EQ(checkedTools(), std::vector<std::string>{"mnuPeak"});
}

}  // namespace
}  // namespace viewer::test
