// The chart settings on the window-free chart, made by its ProgID, and on a recording double.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <sstream>

#include "chart/Automation.h"
#include "com/Com.h"
#include "layoutor/PropSettings.h"
#include "layoutortesting/RecordingChart.h"
#include "testing/MachineRootTest.h"
#include "trace/Trace.h"

namespace PH_PropSettings {
namespace {

using layoutor::testing::Recorder;

// The node paths in the order of their sections in a saved file.
const std::vector<std::string> kNodes{
    "",
    "AxisLeft",
    "AxisLeft.AxisPen",
    "AxisLeft.GridPen",
    "AxisLeft.Labels",
    "AxisLeft.Labels.Font",
    "AxisLeft.Ticks",
    "AxisLeft.Title",
    "AxisLeft.Title.Font",
    "AxisLeft.MinorGrid",
    "AxisBottom",
    "AxisBottom.AxisPen",
    "AxisBottom.GridPen",
    "AxisBottom.Labels",
    "AxisBottom.Labels.Font",
    "AxisBottom.Ticks",
    "AxisBottom.Title",
    "AxisBottom.Title.Font",
    "AxisBottom.MinorGrid",
    "Header",
    "Header.Brush",
    "Header.Font",
    "Header.Frame",
    "Footer",
    "Footer.Brush",
    "Footer.Font",
    "Footer.Frame",
    "Legend",
    "Panel",
    "Aspect",
};

// "AxisLeft.Labels.Font" becomes "ChartAxisLeftLabelsFont", and the root's empty path becomes
// "Chart".
std::string sectionOf(const std::string& node) {
  std::string section = "Chart" + node;
  std::erase(section, '.');
  return section;
}

// Binary mode keeps the line endings as they are, since some tests compare the text exactly.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An empty key marks a section heading.
struct Line {
  std::string section, key, value;
};

// Splits at the first "=", so a value may contain more of them. Headings get an entry of their
// own, while comments and blank lines are dropped.
std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string section;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with('[')) {
      // Takes off both brackets and relies on "]" being the last character of the line.
      section = line.substr(1, line.size() - 2);
      lines.push_back({section, {}, {}});
    } else if (const auto equals = line.find('='); equals != std::string::npos) {
      lines.push_back({section, line.substr(0, equals), line.substr(equals + 1)});
    }
  }
  return lines;
}

// Every property's dotted path, in file order.
std::vector<std::string> allPaths(const std::string& savedText) {
  std::vector<std::string> paths;
  for (const Line& line : linesOf(savedText)) {
    if (line.key.empty() || line.key.ends_with("_doModify")) continue;
    // The section name has lost its dots and cannot be split again, so the node is found by
    // converting each known path and comparing. A section outside kNodes would leave nothing to
    // dereference below.
    const auto node = std::ranges::find_if(kNodes, [&](const std::string& n) { return sectionOf(n) == line.section; });
    paths.push_back(node->empty() ? line.key : *node + "." + line.key);
  }
  return paths;
}

// Another value for the property; a font's height is its size in pixels, negated, so it
// changes the way its size does.
com::Variant changed(const std::string& path, const com::Variant& value) {
  if (path.ends_with("Font.Height")) return com::Variant(value.lVal - 1);
  switch (value.vt) {
    case VT_BOOL: return com::Variant(value.boolVal == 0);
    case VT_R8: return com::Variant(value.dblVal + 1.5);
    case VT_BSTR: return com::Variant(value.toString() + "x");
    default: {
      // Copying first keeps the variant's type, so an unsigned colour stays VT_UI4 while its
      // number goes up by one.
      com::Variant next(value);
      next.lVal += 1;
      return next;
    }
  }
}

enum class Target { WindowFreeChart, RecordingDouble };

// Runs each test against both kinds of chart, so what holds for the real automation object is also
// shown to hold for the double.
class ChartSettingsTest : public ::testing::MachineRootTest, public ::testing::WithParamInterface<Target> {
 protected:
  void SetUp() override {
    if (GetParam() == Target::WindowFreeChart) {
      // The library must be registered before the ProgID can be resolved to a class.
      ASSERT_EQ(com::registerServerLibrary(CHART_AUTOMATION_LIBRARY), S_OK);
      chart = com::createObject<ITChart>("TeeChart.TChart");
    } else {
      chart = layoutor::testing::recordingChart(recorder);
    }
    ASSERT_TRUE(chart);
  }

  std::filesystem::path file() const { return machineRootPath() / "PlotwisePrintHook.ini"; }

  // The old snapshot is removed first because SaveFile keeps foreign keys and sections it finds in
  // an existing file, and these would spoil a comparison.
  std::string saved(const TChartSettings& settings) const {
    const auto path = machineRootPath() / "snapshot.ini";
    std::filesystem::remove(path);
    settings.SaveFile(path);
    return readFile(path);
  }

  // What the chart holds now, as a file of every property with flags off.
  std::string chartState() {
    // Flags are off so that two states differ in their values alone.
    TChartSettings now;
    now.CaptureFrom(chart.get(), false);
    return saved(now);
  }

  // Reads through IDispatch by name, independently of the settings code under test. "Header.Frame"
  // is walked one object at a time before the property itself is asked for.
  com::Variant byName(const std::string& objectPath, const std::string& name) {
    com::ComPtr<IDispatch> at(chart.get());
    std::istringstream names(objectPath);
    for (std::string part; std::getline(names, part, '.');)
      at = com::ComPtr<IDispatch>(com::getProperty(at.get(), part).pdispVal);
    return com::getProperty(at.get(), name);
  }

  // Exists for the window-free chart too, where nothing writes to it; checks on its calls then
  // pass on an empty list.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  com::ComPtr<ITChart> chart;
};

TEST_P(ChartSettingsTest, ACaptureSavedWithFlagsOffIsCompleteAndAppliesNothing) {
  TChartSettings settings;
  settings.CaptureFrom(chart.get(), false);
  settings.SaveFile(file());
  const std::vector<Line> lines = linesOf(readFile(file()));
  std::vector<std::string> sections;
  std::size_t keys = 0;
  for (const Line& line : lines) {
    if (line.key.empty()) {
      sections.push_back(line.section);
    } else {
      ++keys;
      if (line.key.ends_with("_doModify")) { EXPECT_EQ(line.value, "0") << line.section << "." << line.key; }
    }
  }
  std::vector<std::string> expected;
  for (const auto& node : kNodes) expected.push_back(sectionOf(node));
  EXPECT_EQ(sections, expected);
  // 188 properties, each with a value and a _doModify flag.
  EXPECT_EQ(keys, 376u);

  const std::string before = chartState();
  TChartSettings loaded;
  loaded.LoadFile(file());
  // Calls from the captures so far are dropped. The chartState below adds getters again, which do
  // not matter because the last check looks for puts.
  recorder->calls.clear();
  loaded.ApplyTo(chart.get());
  EXPECT_EQ(chartState(), before);
  EXPECT_TRUE(std::ranges::none_of(recorder->calls, [](const std::string& c) { return c.find(".put_") != c.npos; }));
}

TEST_P(ChartSettingsTest, AFlaggedLegendVisibilityHidesOnlyTheLegend) {
  com::ComPtr<ILegend> legend;
  ASSERT_EQ(chart->get_Legend(legend.out()), S_OK);
  // Shown at first, so that hiding the legend is a real change on both charts.
  ASSERT_EQ(legend->put_Visible(VARIANT_TRUE), S_OK);
  {
    TChartSettings settings;
    settings.CaptureFrom(chart.get(), false);
    // Value and flag are then rewritten in the file itself, which makes the loaded file, not this
    // object, the source of the change.
    settings.SetProperty("Legend.Visible", {com::Variant(true), false});
    settings.SaveFile(file());
  }
  fs::IniFile ini = fs::IniFile::load(file());
  ini.set("ChartLegend", "Visible", "0");
  ini.set("ChartLegend", "Visible_doModify", "1");
  ini.flush(file());
  const std::string before = chartState();
  TChartSettings settings;
  settings.LoadFile(file());
  settings.ApplyTo(chart.get());
  if (GetParam() == Target::WindowFreeChart) { EXPECT_FALSE(byName("Legend", "Visible").boolVal); }
  const std::string after = chartState();
  std::vector<std::string> differences;
  const auto a = linesOf(before), b = linesOf(after);
  // The states are compared line by line, which needs the same number of lines in both.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].value != b[i].value) differences.push_back(b[i].section + "." + b[i].key + "=" + b[i].value);
  // Exactly one line may differ; a second entry would mean that the apply touched an unflagged
  // property.
  EXPECT_EQ(differences, std::vector<std::string>{"ChartLegend.Visible=0"});
}

TEST_P(ChartSettingsTest, OnlyANumberSwitchesAFlagOnAndAKeyWithoutItsFlagIsNotApplied) {
  const std::string before = chartState();
  // "true" is not a number and leaves the flag off, and MarginLeft has no flag line at all. The
  // margin is still loaded as 40 but does not reach the chart.
  std::ofstream(file()) << "[ChartLegend]\nVisible=0\nVisible_doModify=true\n"
                           "[ChartPanel]\nMarginLeft=40\n";
  TChartSettings settings;
  settings.LoadFile(file());
  QProp<com::Variant> margin;
  settings.GetProperty("Panel.MarginLeft", margin);
  EXPECT_EQ(margin.prop.lVal, 40);
  EXPECT_FALSE(margin.doModify);
  settings.ApplyTo(chart.get());
  EXPECT_EQ(chartState(), before);
}

// Goes through three states: a restyled chart that is captured with flags on, a second restyling
// that moves the properties away, and the return through the snapshot.
TEST_P(ChartSettingsTest, ACaptureWithFlagsOnRestoresEveryPropertyButTheCaptions) {
  std::string before;
  {
    TChartSettings restyle;
    restyle.CaptureFrom(chart.get(), false);
    for (const std::string& path : allPaths(saved(restyle))) {
      QProp<com::Variant> value;
      restyle.GetProperty(path, value);
      // Moves the chart off its initial values, so a restore to mere defaults would not pass.
      restyle.SetProperty(path, {changed(path, value.prop), true});
    }
    restyle.ApplyTo(chart.get());
    before = chartState();
  }
  TChartSettings snapshot;
  snapshot.CaptureFrom(chart.get(), true);
  TChartSettings other;
  other.CaptureFrom(chart.get(), false);
  const std::vector<std::string> paths = allPaths(saved(other));
  ASSERT_EQ(paths.size(), 188u);
  for (const std::string& path : paths) {
    QProp<com::Variant> value;
    other.GetProperty(path, value);
    other.SetProperty(path, {changed(path, value.prop), true});
  }
  other.ApplyTo(chart.get());
  // Confirms first that the second restyling really changed each value; a property that ignored it
  // would seem restored without having been.
  const auto changedLines = linesOf(chartState());
  const auto beforeLines = linesOf(before);
  for (std::size_t i = 0; i < beforeLines.size(); ++i) {
    if (!beforeLines[i].key.empty() && !beforeLines[i].key.ends_with("_doModify")) {
      EXPECT_NE(changedLines[i].value, beforeLines[i].value) << beforeLines[i].section << "." << beforeLines[i].key;
    }
  }

  snapshot.ApplyTo(chart.get());
  const auto restored = linesOf(chartState());
  for (std::size_t i = 0; i < beforeLines.size(); ++i) {
    // The axis titles also have a key named Caption, and those are restored, so the section has to
    // be checked as well. Header and footer captions keep the later text because a capture does
    // not switch their flag on.
    const bool caption = beforeLines[i].key == "Caption" &&
                         (beforeLines[i].section == "ChartHeader" || beforeLines[i].section == "ChartFooter");
    EXPECT_EQ(restored[i].value, caption ? changedLines[i].value : beforeLines[i].value)
        << beforeLines[i].section << "." << beforeLines[i].key;
  }
}

// Each line is held with a closing CR LF, which separates no lines ("") from one empty line
// ("\r\n"). The last case looks like file syntax and must come back from the file as plain text.
TEST_P(ChartSettingsTest, CaptionsAreHeldAsLinesAndAppliedOneItemPerLine) {
  const struct {
    std::vector<std::string> lines;
    std::string held;
    std::vector<std::string> applied;
  } cases[] = {{{"A", "B"}, "A\r\nB\r\n", {"A", "B"}},
               {{}, "", {}},
               {{""}, "\r\n", {""}},
               {{"[Chart]", "ClipPoints_doModify=1"},
                "[Chart]\r\nClipPoints_doModify=1\r\n",
                {"[Chart]", "ClipPoints_doModify=1"}}};
  for (const auto& c : cases) {
    com::ComPtr<ITitles> header;
    ASSERT_EQ(chart->get_Header(header.out()), S_OK);
    com::ComPtr<IStrings> text;
    ASSERT_EQ(header->get_Text(text.out()), S_OK);
    ASSERT_EQ(text->Clear(), S_OK);
    for (const auto& line : c.lines) {
      LONG index = 0;
      ASSERT_EQ(text->Add(com::Variant(line), &index), S_OK);
    }
    TChartSettings settings;
    settings.CaptureFrom(chart.get(), false);
    QProp<com::Variant> caption;
    settings.GetProperty("Header.Caption", caption);
    EXPECT_EQ(caption.prop.toString(), c.held);
    // Starts each case from a fresh file, so the section count cannot include leftovers.
    std::filesystem::remove(file());
    settings.SaveFile(file());
    const std::string savedText = readFile(file());
    std::size_t sections = 0;
    for (const Line& line : linesOf(savedText)) {
      sections += line.key.empty();
      if (line.key.ends_with("_doModify")) { EXPECT_EQ(line.value, "0"); }
    }
    // One section per entry of kNodes; a caption line "[Chart]" written as it stands would add
    // another.
    EXPECT_EQ(sections, 30u);

    TChartSettings loaded;
    loaded.LoadFile(file());
    loaded.GetProperty("Header.Caption", caption);
    EXPECT_EQ(caption.prop.toString(), c.held);
    // The file was saved with the flag off, so it is switched on here or the apply would skip the
    // caption.
    loaded.SetProperty("Header.Caption", {caption.prop, true});
    // Emptied so that the items read below can only come from the apply.
    ASSERT_EQ(text->Clear(), S_OK);
    loaded.ApplyTo(chart.get());
    LONG count = 0;
    ASSERT_EQ(text->Count(&count), S_OK);
    std::vector<std::string> items;
    for (LONG i = 0; i < count; ++i) {
      com::Variant item;
      ASSERT_EQ(text->get_Item(i, &item), S_OK);
      items.push_back(item.toString());
    }
    EXPECT_EQ(items, c.applied);
  }
}

TEST_P(ChartSettingsTest, PropertiesAreFoundByDottedPath) {
  TChartSettings settings;
  settings.SetProperty("AxisLeft.Labels.Font.Size", {com::Variant(17), true});
  settings.SetProperty("AxisLeft.Labels.Size", {com::Variant(5), false});
  QProp<com::Variant> value;
  // Object names match in either case, but the property name at the end must be exact:
  // "axisleft.LABELS.Font.Size" is found and "Font.size" is not.
  settings.GetProperty("axisleft.LABELS.Font.Size", value);
  EXPECT_EQ(value.prop.lVal, 17);
  EXPECT_TRUE(value.doModify);
  settings.GetProperty("AxisLeft.Labels.Size", value);
  EXPECT_EQ(value.prop.lVal, 5);
  settings.SetProperty("Visible", {com::Variant(true), true});
  // Asking twice gives the same property object, while equal names under different nodes give
  // different ones.
  EXPECT_EQ(settings.FindProperty("Visible"), settings.FindProperty("Visible"));
  EXPECT_NE(settings.FindProperty("Visible"), settings.FindProperty("Legend.Visible"));
  EXPECT_EQ(settings.FindProperty("visible"), nullptr);

  // An unknown property or first object reports the whole path. A failure further down reports the
  // rest from the unknown object on, so "AxisLeft.Nope.Size" becomes "Nope.Size".
  const struct {
    std::string path;
    std::string error;
  } failures[] = {{"AxisLeft.Labels.Font.size", "AxisLeft.Labels.Font.size"},
                  {"AxisTop.Visible", "AxisTop.Visible"},
                  {"AxisLeft.Nope.Size", "Nope.Size"},
                  {".Visible", ".Visible"}};
  for (const auto& f : failures) {
    // Caught by hand because the message is checked along with the type.
    try {
      settings.GetProperty(f.path, value);
      ADD_FAILURE() << f.path;
    } catch (const std::runtime_error& e) { EXPECT_EQ(std::string(e.what()), "Property " + f.error + " not found"); }
  }
  // Hidden beforehand, so that the flagged Visible set above has something to change.
  chart->put_Visible(VARIANT_FALSE);
  settings.ApplyTo(chart.get());
  VARIANT_BOOL visible = VARIANT_FALSE;
  ASSERT_EQ(chart->get_Visible(&visible), S_OK);
  EXPECT_EQ(visible, VARIANT_TRUE);
}

TEST_P(ChartSettingsTest, ValuesComeWithTheirVariantTypes) {
  TChartSettings settings;
  // Passed as a signed int, though the legend's colour is held unsigned; the bits must survive the
  // change of type.
  settings.SetProperty("Legend.Color", {com::Variant(static_cast<int>(0x80000005u)), true});
  settings.ApplyTo(chart.get());
  TChartSettings captured;
  captured.CaptureFrom(chart.get(), true);
  const struct {
    const char* path;
    VARTYPE vt;
  } cases[] = {{"ClipPoints", VT_BOOL},
               {"Legend.Color", VT_UI4},
               {"Panel.Color", VT_UI4},
               {"Header.Brush.Color", VT_UI4},
               {"Header.Color", VT_I4},
               {"Header.Frame.Color", VT_I4},
               {"Header.Font.Color", VT_I4},
               {"AxisLeft.Maximum", VT_R8},
               {"Header.Caption", VT_BSTR},
               {"Aspect.Perspective", VT_I4},
               {"AxisBottom.Title.Caption", VT_BSTR}};
  for (const auto& c : cases) {
    QProp<com::Variant> value;
    captured.GetProperty(c.path, value);
    EXPECT_EQ(value.prop.vt, c.vt) << c.path;
    // Capturing with flags on flags each of these except the header caption.
    EXPECT_EQ(value.doModify, std::string(c.path) != "Header.Caption") << c.path;
  }
  // A set value is converted to the property's own type: the integer 1 becomes VARIANT_TRUE, which
  // is -1. A text that is no number cannot become a margin and throws.
  captured.SetProperty("ClipPoints", {com::Variant(1), true});
  QProp<com::Variant> clip;
  captured.GetProperty("ClipPoints", clip);
  EXPECT_EQ(clip.prop.boolVal, VARIANT_TRUE);
  QProp<com::Variant> legend;
  captured.GetProperty("Legend.Color", legend);
  EXPECT_EQ(static_cast<std::uint32_t>(legend.prop.lVal), 0x80000005u);
  EXPECT_THROW(captured.SetProperty("Panel.MarginTop", {com::Variant("wide"), true}), com::ComError);
}

// The panel's colour is unsigned and the pen's signed, yet both are written as signed 32-bit
// numbers: 0x8000000F is -2147483648 + 15 = -2147483633. Loading has to give the same bits back.
TEST_P(ChartSettingsTest, AColourWithTheHighBitSetIsANegativeNumberInTheFile) {
  TChartSettings settings;
  settings.SetProperty("Panel.Color", {com::Variant(static_cast<int>(0x8000000Fu)), true});
  settings.SetProperty("Header.Frame.Color", {com::Variant(static_cast<int>(0x80000012u)), true});
  settings.SaveFile(file());
  const fs::IniFile ini = fs::IniFile::load(file());
  EXPECT_EQ(ini.value("ChartPanel", "Color"), "-2147483633");
  EXPECT_EQ(ini.value("ChartHeaderFrame", "Color"), "-2147483630");
  TChartSettings loaded;
  loaded.LoadFile(file());
  loaded.ApplyTo(chart.get());
  EXPECT_EQ(static_cast<std::uint32_t>(byName("Panel", "Color").lVal), 0x8000000Fu);
  EXPECT_EQ(static_cast<std::uint32_t>(byName("Header.Frame", "Color").lVal), 0x80000012u);
}

TEST_P(ChartSettingsTest, AFileWrittenUnderAGermanLocaleEqualsOneWrittenUnderC) {
  TChartSettings settings;
  settings.SetProperty("AxisLeft.Maximum", {com::Variant(1234.5), true});
  settings.SetProperty("AxisBottom.PositionPercent", {com::Variant(0.1), true});
  const std::string inC = saved(settings);
  // Copied into a string because a later setlocale call may overwrite the text it returned.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  const std::string inGerman = saved(settings);
  // Restored before the checks, so a failing one cannot leave the German locale to later tests.
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(inGerman, inC);
  // Equal files could still both be wrong, so the decimal point is checked on its own.
  EXPECT_NE(inC.find("Maximum=1234.5\n"), std::string::npos);
}

TEST_P(ChartSettingsTest, SavingKeepsTheFilesOtherSectionsAndKeys) {
  std::ofstream(file()) << "; mine\n[Printer]\nCopies=2\n[ChartLegend]\nNote=keep\nVisible=1\n";
  TChartSettings settings;
  settings.SaveFile(file());
  const fs::IniFile ini = fs::IniFile::load(file());
  EXPECT_EQ(ini.value("Printer", "Copies"), "2");
  EXPECT_EQ(ini.value("ChartLegend", "Note"), "keep");
  EXPECT_EQ(ini.value("ChartLegend", "Visible"), "0");
  // Visible is replaced where it stood, and the comment, the other section and the unknown key
  // keep their places. It becomes 0 because the settings were not filled from a chart.
  EXPECT_TRUE(readFile(file()).starts_with("; mine\n[Printer]\nCopies=2\n[ChartLegend]\nNote=keep\nVisible=0\n"));
}

TEST_P(ChartSettingsTest, AFileThatCannotBeWrittenThrowsAndTheOldFileStays) {
  std::ofstream(file()) << "[Chart]\nClipPoints=1\n";
  // Leaves read permission alone, so opening the file for writing is refused.
  std::filesystem::permissions(file(), std::filesystem::perms::owner_read);
  TChartSettings settings;
  EXPECT_THROW(settings.SaveFile(file()), std::system_error);
  EXPECT_EQ(readFile(file()), "[Chart]\nClipPoints=1\n");
  // A missing folder is an error as well; SaveFile does not create it.
  EXPECT_THROW(settings.SaveFile(machineRootPath() / "missing" / "x.ini"), std::system_error);
}

INSTANTIATE_TEST_SUITE_P(Charts, ChartSettingsTest, ::testing::Values(Target::WindowFreeChart, Target::RecordingDouble),
                         [](const auto& info) {
                           // Names the two runs, so a failure tells which chart it came from.
                           return info.param == Target::WindowFreeChart ? "WindowFreeChart" : "RecordingDouble";
                         });

// What reaches the chart, call by call.
class RecordedCallsTest : public ::testing::MachineRootTest {
 protected:
  // Goes through a real file, so parsing is covered too. Calls are cleared just before the apply
  // and hold nothing else afterwards.
  void apply(const std::string& ini) {
    std::ofstream(machineRootPath() / "c.ini") << ini;
    TChartSettings settings;
    settings.LoadFile(machineRootPath() / "c.ini");
    recorder->calls.clear();
    settings.ApplyTo(chart.get());
  }
  // Keeps the calls that change the chart, including Add and Clear on a title's texts. Getters are
  // left out because an apply needs them to reach the sub-objects.
  std::vector<std::string> puts() const {
    std::vector<std::string> found;
    for (const auto& call : recorder->calls)
      if (call.find(".put_") != std::string::npos || call.ends_with(".Add") || call.ends_with(".Clear"))
        found.push_back(call);
    return found;
  }
  const layoutor::testing::Stored& stored(const std::string& name) { return recorder->values[name]; }

  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  com::ComPtr<ITChart> chart = layoutor::testing::recordingChart(recorder);
};

TEST_F(RecordedCallsTest, AFalseFlagMakesNoCallAtAll) {
  apply("[ChartLegend]\nVisible=0\nVisible_doModify=0\n");
  EXPECT_EQ(puts(), std::vector<std::string>{});
}

TEST_F(RecordedCallsTest, AFontIsAppliedNameFirstAndHeightAfterSize) {
  // The file lists height, size and name, and the chart receives them the other way round: the
  // order is fixed by the settings, not by the file. Size goes before height so that the height
  // has the last word.
  apply("[ChartHeaderFont]\nHeight=-20\nHeight_doModify=1\nSize=12\nSize_doModify=1\nName_doModify=1\n");
  EXPECT_EQ(puts(), (std::vector<std::string>{"Chart.Header.Font.put_Name", "Chart.Header.Font.put_Size",
                                              "Chart.Header.Font.put_Height"}));
  // The file flags Name without giving a value, so the property's initial text "0" is what gets
  // applied.
  EXPECT_EQ(stored("Chart.Header.Font.Name").text, "0");
}

TEST_F(RecordedCallsTest, AnAxisGetsItsSwitchThenItsLimitsAndARefusedMaximumDoesNotStopTheMinimum) {
  // The double notes this call and then refuses it, so it appears in puts() although the stored
  // maximum stays 0.
  recorder->failing.insert("Chart.Axis.Left.put_Maximum");
  // Must exist before the apply in order to catch its trace lines.
  const trace::CaptureSink sink;
  apply(
      "[ChartAxisLeft]\nMinimum=2\nMinimum_doModify=1\nMaximum=9\nMaximum_doModify=1\n"
      "Automatic=0\nAutomatic_doModify=1\n");
  EXPECT_EQ(puts(), (std::vector<std::string>{"Chart.Axis.Left.put_Automatic", "Chart.Axis.Left.put_Maximum",
                                              "Chart.Axis.Left.put_Minimum"}));
  EXPECT_EQ(stored("Chart.Axis.Left.Minimum").real, 2);
  EXPECT_EQ(stored("Chart.Axis.Left.Maximum").real, 0);
  ASSERT_EQ(sink.lines().size(), 1u);
  EXPECT_NE(sink.lines()[0].find("obj->set_Maximum( (double) m_rep.m_value.prop)"), std::string::npos);
}

// A count no drawing can show leaves the chart's own; one it can show is applied.
TEST_F(RecordedCallsTest, AMinorTickCountBeyondAnyDrawingIsNotTakenFromTheFile) {
  // The last count lies just above 10000, and the first two are at the top of the 32-bit range.
  // The flag is on in each case, so the value itself is the reason for the refusal.
  for (const char* count : {"2147483646", "2147483647", "-1", "10001"}) {
    apply(std::string("[ChartAxisLeft]\nMinorTickCount=") + count + "\nMinorTickCount_doModify=1\n");
    EXPECT_EQ(puts(), std::vector<std::string>{}) << count;
  }
  apply("[ChartAxisBottom]\nMinorTickCount=4\nMinorTickCount_doModify=1\n");
  EXPECT_EQ(puts(), std::vector<std::string>{"Chart.Axis.Bottom.put_MinorTickCount"});
  EXPECT_EQ(stored("Chart.Axis.Bottom.MinorTickCount").number, 4);
}

TEST_F(RecordedCallsTest, ACharacterSetReachesTheChartAsItsLowSixteenBits) {
  apply(
      "[ChartAxisLeftTitleFont]\nCharset=70000\nCharset_doModify=1\n"
      "[ChartFooterFont]\nCharset=255\nCharset_doModify=1\n");
  // 70000 - 65536 = 4464, while 255 fits and passes unchanged.
  EXPECT_EQ(stored("Chart.Axis.Left.Title.Font.Charset").number, 4464);
  EXPECT_EQ(stored("Chart.Footer.Font.Charset").number, 255);
  // A negative set must be widened with its sign; read as unsigned it would come out as 65534.
  recorder->values["Chart.Header.Font.Charset"].number = -2;
  TChartSettings settings;
  settings.CaptureFrom(chart.get(), false);
  QProp<com::Variant> charset;
  settings.GetProperty("Header.Font.Charset", charset);
  EXPECT_EQ(charset.prop.lVal, -2);
}

TEST_F(RecordedCallsTest, ANullTextIsHeldEmptyAndAnEmptyTextIsAppliedAsNull) {
  recorder->values["Chart.Axis.Bottom.Labels.ValueFormat"].text = std::nullopt;
  TChartSettings settings;
  settings.CaptureFrom(chart.get(), true);
  QProp<com::Variant> format;
  settings.GetProperty("AxisBottom.Labels.ValueFormat", format);
  EXPECT_EQ(format.prop.toString(), "");
  // Gives the chart a text again, so the null found at the end must come from the apply.
  recorder->values["Chart.Axis.Bottom.Labels.ValueFormat"].text = "#.0";
  settings.ApplyTo(chart.get());
  EXPECT_EQ(stored("Chart.Axis.Bottom.Labels.ValueFormat").text, std::nullopt);
}

TEST_F(RecordedCallsTest, ACaptureLeavesTheCaptionFlagAsItWas) {
  TChartSettings settings;
  // The flag is switched on by hand, and a capture with flags off must not clear it, though it
  // does replace the text.
  settings.SetProperty("Footer.Caption", {com::Variant("x"), true});
  recorder->lists["Chart.Footer.Text"] = {"Foot"};
  settings.CaptureFrom(chart.get(), false);
  QProp<com::Variant> caption;
  settings.GetProperty("Footer.Caption", caption);
  EXPECT_EQ(caption.prop.toString(), "Foot\r\n");
  EXPECT_TRUE(caption.doModify);
  recorder->calls.clear();
  settings.CaptureFrom(chart.get(), false);
  const auto counts = std::ranges::count(recorder->calls, std::string("Chart.Footer.Text.Count"));
  // With one line in the list, a capture asks for the count twice.
  EXPECT_EQ(counts, 2);
}

// Every call of a capture and of an apply fails in turn: the failure is traced with its call
// text, and the walk goes on to its end.
TEST_F(RecordedCallsTest, EveryFailingCallIsTracedAndTheWalkGoesOn) {
  TChartSettings all;
  all.CaptureFrom(chart.get(), true);
  // A capture leaves the caption flag off, so it is set here to bring Clear and Add into the apply
  // walk.
  all.SetProperty("Header.Caption", {com::Variant("A\r\n"), true});
  // Leaves one header line in the recorder, which gives the capture below an item to read and so a
  // get_Item call to fail.
  all.ApplyTo(chart.get());
  recorder->calls.clear();
  TChartSettings().CaptureFrom(chart.get(), true);
  const std::vector<std::string> captureCalls = recorder->calls;
  recorder->calls.clear();
  all.ApplyTo(chart.get());
  const std::vector<std::string> applyCalls = recorder->calls;
  // Guards against an empty or shortened walk, for which the loop below would prove little.
  ASSERT_GT(captureCalls.size(), 188u);

  for (const auto* walk : {&captureCalls, &applyCalls}) {
    for (const std::string& call : *walk) {
      recorder->failing = {call};
      recorder->calls.clear();
      const trace::CaptureSink sink;
      // The address tells the two walks apart. A capture gets fresh settings each time, while the
      // apply repeats the same ones.
      if (walk == &captureCalls) {
        TChartSettings settings;
        settings.CaptureFrom(chart.get(), true);
      } else {
        all.ApplyTo(chart.get());
      }
      // The same call can occur more than once in a run, so the trace lines are matched against
      // how often it was made this time.
      ASSERT_EQ(sink.lines().size(), static_cast<std::size_t>(std::ranges::count(recorder->calls, call))) << call;
      const std::string object = call.substr(0, call.rfind('.'));
      const std::string member = call.substr(call.rfind('.') + 1);
      // A failed put_Visible is traced as "obj->set_Visible(" and any other member under its own
      // name, such as "this->Count(".
      const std::string callText =
          member.starts_with("put_") ? "obj->set_" + member.substr(4) + "(" : "this->" + member + "(";
      for (const std::string& line : sink.lines()) { EXPECT_TRUE(line.starts_with(callText)) << call << ": " << line; }
      // Only what lies below the failed object is skipped.
      const std::string below = member.starts_with("get_") ? object + "." + member.substr(4) + "." : object + ".";
      // When "Chart.Axis.Left.get_Labels" fails, calls starting with "Chart.Axis.Left.Labels." are
      // set aside, the font's among them. When "Chart.Header.Text.Add" fails, it is the calls on
      // that list. The rest must match the undisturbed walk in order and number.
      const auto outside = [&](const std::vector<std::string>& calls) {
        std::vector<std::string> kept;
        for (const auto& c : calls)
          if (!c.starts_with(below)) kept.push_back(c);
        return kept;
      };
      EXPECT_EQ(outside(recorder->calls), outside(*walk)) << call;
    }
  }
  recorder->failing.clear();
}

TEST_F(RecordedCallsTest, AFailedGetterHoldsFalseForABooleanAndKeepsANumber) {
  TChartSettings settings;
  settings.SetProperty("Legend.Visible", {com::Variant(true), true});
  settings.SetProperty("Legend.Alignment", {com::Variant(3), true});
  // The chart would say true and the settings hold true as well, so a false can only come from the
  // failed read.
  recorder->values["Chart.Legend.Visible"].number = -1;
  recorder->failing = {"Chart.Legend.get_Visible", "Chart.Legend.get_Alignment"};
  settings.CaptureFrom(chart.get(), true);
  QProp<com::Variant> visible, alignment;
  settings.GetProperty("Legend.Visible", visible);
  settings.GetProperty("Legend.Alignment", alignment);
  EXPECT_EQ(visible.prop.boolVal, VARIANT_FALSE);
  // The number set before the capture survives, because a failed read does not overwrite it.
  EXPECT_EQ(alignment.prop.lVal, 3);
}

}  // namespace
}  // namespace PH_PropSettings
