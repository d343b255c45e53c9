// The chart's automation face as a script client reaches it: every member by name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "chart/Automation.h"
#include "com/Module.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace chart {
namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

// Follows a dotted path of object members ("Axis.Left.Labels.Font") from the chart.
com::ComPtr<IDispatch> follow(IDispatch* chart, const std::string& path) {
  // An empty path yields no names, so the loop does not run and the chart itself comes back. The
  // chart's own properties rely on that.
  com::ComPtr<IDispatch> at(chart);
  std::istringstream names(path);
  // Every name on the path must be a member that holds an object, since pdispVal has a meaning
  // only then. The Variant is a temporary, so its pointer is wrapped in a ComPtr within the same
  // statement.
  for (std::string name; std::getline(names, name, '.');) at = com::ComPtr<IDispatch>(getProperty(at, name).pdispVal);
  return at;
}

// Picks the sample values and the expected variant type. Count is apart from Long because a count
// of minor ticks refuses negative numbers, and the two colour kinds differ in reading back as
// VT_I4 or VT_UI4.
enum class Kind { Bool, Long, Count, Short, Double, Text, SignedColour, UnsignedColour };

struct Property {
  std::string object;  // empty for the chart itself
  std::string name;
  Kind kind;
};

// Lets GoogleTest print a failing parameter as "Panel.Color" and not as raw bytes.
std::ostream& operator<<(std::ostream& out, const Property& p) { return out << p.object << "." << p.name; }

// Builds the full list of test cases. A new automation property gets its write and read test by
// being added here with the right kind.
std::vector<Property> allProperties() {
  std::vector<Property> all;
  // Pairs every object with every member: the two axes with their sixteen members give 32 cases.
  auto add = [&](const std::vector<std::string>& objects, std::vector<std::pair<std::string, Kind>> members) {
    for (const auto& o : objects)
      for (const auto& [name, kind] : members) all.push_back({o, name, kind});
  };
  const std::vector<std::string> axes{"Axis.Left", "Axis.Bottom"};
  add({""}, {{"ClipPoints", Kind::Bool}, {"Enabled", Kind::Bool}, {"Visible", Kind::Bool}});
  add(axes, {{"Automatic", Kind::Bool},
             {"AutomaticMaximum", Kind::Bool},
             {"AutomaticMinimum", Kind::Bool},
             {"Increment", Kind::Double},
             {"Inverted", Kind::Bool},
             {"Maximum", Kind::Double},
             {"Minimum", Kind::Double},
             {"MinorTickCount", Kind::Count},
             {"MinorTickLength", Kind::Long},
             {"TickOnLabelsOnly", Kind::Bool},
             {"TitleSize", Kind::Long},
             {"Visible", Kind::Bool},
             {"GridCentered", Kind::Bool},
             {"PositionPercent", Kind::Double},
             {"StartPosition", Kind::Double},
             {"EndPosition", Kind::Double}});
  // Color is signed on the title itself but unsigned on its brush further down, although both
  // reach the same field.
  add({"Header", "Footer"},
      {{"AdjustFrame", Kind::Bool}, {"Alignment", Kind::Long}, {"Visible", Kind::Bool}, {"Color", Kind::SignedColour}});
  add({"Legend"}, {{"Alignment", Kind::Long}, {"Color", Kind::UnsignedColour}, {"Visible", Kind::Bool}});
  add({"Panel"}, {{"BevelInner", Kind::Long},
                  {"BevelOuter", Kind::Long},
                  {"BevelWidth", Kind::Long},
                  {"BevelOffset", Kind::Long},
                  {"BorderStyle", Kind::Long},
                  {"Color", Kind::UnsignedColour},
                  {"MarginLeft", Kind::Long},
                  {"MarginTop", Kind::Long},
                  {"MarginRight", Kind::Long},
                  {"MarginBottom", Kind::Long}});
  add({"Header.Font", "Footer.Font", "Axis.Left.Labels.Font", "Axis.Left.Title.Font", "Axis.Bottom.Labels.Font",
       "Axis.Bottom.Title.Font"},
      {{"Name", Kind::Text},
       {"Size", Kind::Long},
       {"Bold", Kind::Bool},
       {"Italic", Kind::Bool},
       {"Underline", Kind::Bool},
       {"Strikethrough", Kind::Bool},
       {"Charset", Kind::Short},
       {"Color", Kind::SignedColour}});
  add({"Header.Brush", "Footer.Brush"}, {{"Color", Kind::UnsignedColour}, {"Style", Kind::Long}});
  // Two frames and four pens on each of two axes make ten pens, and so 40 cases with the four
  // members below.
  std::vector<std::string> pens{"Header.Frame", "Footer.Frame"};
  for (const auto& a : axes)
    for (const char* p : {".AxisPen", ".GridPen", ".Ticks", ".MinorGrid"}) pens.push_back(a + p);
  add(pens, {{"Color", Kind::SignedColour}, {"Width", Kind::Long}, {"Style", Kind::Long}, {"Visible", Kind::Bool}});
  add({"Axis.Left.Labels", "Axis.Bottom.Labels"}, {{"Angle", Kind::Long},
                                                   {"Visible", Kind::Bool},
                                                   {"OnAxis", Kind::Bool},
                                                   {"RoundFirstLabel", Kind::Bool},
                                                   {"Separation", Kind::Long},
                                                   {"Size", Kind::Long},
                                                   {"Style", Kind::Long},
                                                   {"ValueFormat", Kind::Text}});
  add({"Axis.Left.Title", "Axis.Bottom.Title"}, {{"Angle", Kind::Long}, {"Caption", Kind::Text}});
  add({"Aspect"}, {{"ApplyZOrder", Kind::Bool},
                   {"Chart3DPercent", Kind::Long},
                   {"View3D", Kind::Bool},
                   {"Rotation", Kind::Long},
                   {"Elevation", Kind::Long},
                   {"Zoom", Kind::Long},
                   {"ZoomText", Kind::Bool},
                   {"HorizOffset", Kind::Long},
                   {"VertOffset", Kind::Long},
                   {"Tilt", Kind::Long},
                   {"Orthogonal", Kind::Bool},
                   {"Perspective", Kind::Long}});
  return all;
}

// Two values of the kind, each different from every default, with the variant type it reads back as.
struct Sample {
  Variant first, second;
  VARTYPE vt;
};

Sample sampleOf(Kind kind) {
  // Sets the type by hand, because a Variant built from an int would be VT_I4. Writing lVal fills
  // the same storage as ulVal.
  auto unsignedColour = [](ULONG bits) {
    Variant v;
    v.vt = VT_UI4;
    v.lVal = static_cast<LONG>(bits);
    return v;
  };
  switch (kind) {
    case Kind::Bool: return {Variant(true), Variant(false), VT_BOOL};
    case Kind::Long: return {Variant(7), Variant(-3), VT_I4};
    // Zero takes the place of the negative sample, which the setter would refuse.
    case Kind::Count: return {Variant(7), Variant(0), VT_I4};
    case Kind::Short: return {Variant(short{255}), Variant(short{-2}), VT_I2};
    // Both numbers are exact in binary, so comparing them as text involves no rounding.
    case Kind::Double: return {Variant(12.5), Variant(-0.25), VT_R8};
    case Kind::Text: return {Variant("Courier New"), Variant("#,##0.#"), VT_BSTR};
    // The first sample has its top bit set and is negative as an int, which shows that the sign
    // bit survives the round trip.
    case Kind::SignedColour: return {Variant(static_cast<int>(0x80000005)), Variant(0x00FF8000), VT_I4};
    default: return {unsignedColour(0x80000005), unsignedColour(0x00123456), VT_UI4};
  }
}

// GoogleTest builds the fixture anew for each case, so no property sees a value written by another
// case.
class PropertyTest : public ::testing::TestWithParam<Property> {
 protected:
  com::ComPtr<ITChart> chart = chartAutomation(std::make_shared<Chart>());
};

TEST_P(PropertyTest, IsWrittenAndReadByNameWithItsVariantType) {
  const Property& p = GetParam();
  const Sample sample = sampleOf(p.kind);
  // Writing two different values shows that the second replaces the first. For a flag, at least
  // one of the two writes has to change something.
  for (const Variant& value : {sample.first, sample.second}) {
    putProperty(follow(chart.get(), p.object), p.name, value);
    // Follows the path again to get a new object, so the value must have come from the chart and
    // not from the object that was written to.
    const Variant read = getProperty(follow(chart.get(), p.object), p.name);
    EXPECT_EQ(read.vt, sample.vt);
    // The sample is converted to the expected type first, and then both sides are compared as
    // text, so one comparison serves all the kinds.
    Variant expected;
    ASSERT_EQ(VariantChangeType(&expected, &value, 0, sample.vt), S_OK);
    EXPECT_EQ(read.toString(), expected.toString());
  }
}

// Test names may hold only letters, digits and underscores, so the dots go: "Axis.Left" with
// "Visible" becomes "AxisLeft_Visible". The chart's own properties have no object name and would
// start with an underscore, so "_Enabled" becomes "Chart_Enabled".
INSTANTIATE_TEST_SUITE_P(Chart, PropertyTest, ::testing::ValuesIn(allProperties()), [](const auto& info) {
  std::string name = info.param.object + "_" + info.param.name;
  std::erase(name, '.');
  return name.front() == '_' ? "Chart" + name : name;
});

// Keeps the model beside its automation face, so a test can write through one and check the other.
// The model must be declared first, because the initializer of chart uses it.
class AutomationTest : public ::testing::MachineRootTest {
 protected:
  std::shared_ptr<Chart> model = std::make_shared<Chart>();
  com::ComPtr<ITChart> chart = chartAutomation(model);
  IDispatch* face() { return chart.get(); }
};

TEST_F(AutomationTest, ColoursKeepTheirBitsEitherWay) {
  putProperty(follow(face(), "Panel"), "Color", Variant(static_cast<int>(0x8000000F)));
  EXPECT_EQ(static_cast<std::uint32_t>(model->panel->colour), 0x8000000Fu);
  Variant unsignedBits;
  // The same kind of bits, this time as an unsigned number above the signed range, which takes the
  // second conversion in colourOf.
  unsignedBits.vt = VT_UI4;
  unsignedBits.lVal = static_cast<LONG>(0x80000012u);
  putProperty(follow(face(), "Axis.Left.AxisPen"), "Color", unsignedBits);
  EXPECT_EQ(getProperty(follow(face(), "Axis.Left.AxisPen"), "Color").lVal, static_cast<LONG>(0x80000012u));
  EXPECT_THROW(putProperty(follow(face(), "Legend"), "Color", "red"), com::ComError);
  const Variant legend = getProperty(follow(face(), "Legend"), "Color");
  EXPECT_EQ(legend.vt, VT_UI4);
  // The Variant is unsigned, but reading lVal gives the signed view of the bits, which can be
  // compared with the model's colour directly.
  EXPECT_EQ(legend.lVal, model->legend->colour);
}

TEST_F(AutomationTest, AFontHeightIsItsSizeInPixelsAtNinetySixPerInch) {
  IDispatch* font = nullptr;
  com::ComPtr<IDispatch> f = follow(face(), "Axis.Left.Labels.Font");
  // The raw pointer is valid only while f holds the object.
  font = f.get();
  putProperty(font, "Size", 12);
  // 12 points at 96 pixels an inch are 12 * 96 / 72 = 16 pixels, negated.
  EXPECT_EQ(getProperty(font, "Height").lVal, -16);
  putProperty(font, "Height", -24);
  // The same font object sees the new size, 24 * 72 / 96 = 18, because it reads through its slot
  // each time.
  EXPECT_EQ(getProperty(font, "Size").lVal, 18);
  EXPECT_EQ(model->leftAxis().settings->labels.font.size, 18);
}

TEST_F(AutomationTest, TitleTextIsAListOfLines) {
  com::ComPtr<IDispatch> text = follow(face(), "Header.Text");
  EXPECT_EQ(callMethod(text, "Count").lVal, 0);
  EXPECT_EQ(callMethod(text, "Add", {"A"}).lVal, 0);
  // The line break stays inside the entry; the text is not split into two lines.
  EXPECT_EQ(callMethod(text, "Add", {"B\r\n"}).lVal, 1);
  EXPECT_EQ(getProperty(text, "Item", {1}).toString(), "B\r\n");
  EXPECT_EQ(model->header->text, (std::vector<std::string>{"A", "B\r\n"}));
  callMethod(text, "Clear");
  EXPECT_EQ(callMethod(text, "Count").lVal, 0);
  // On an empty list even index 0 is out of range.
  EXPECT_THROW(getProperty(text, "Item", {0}), com::ComError);
}

TEST_F(AutomationTest, TheViewersCallsByNameAddRemoveAndHideSeries) {
  // Starts from an empty chart, so the indexes expected below hold whatever series a new chart
  // has.
  callMethod(face(), "RemoveAllSeries");
  EXPECT_EQ(callMethod(face(), "AddSeries", {6}).lVal, 0);
  EXPECT_EQ(callMethod(face(), "AddSeries", {6}).lVal, 1);
  putProperty(getProperty(face(), "Series", {0}).pdispVal, "Active", false);
  com::ComPtr<IDispatch> series(getProperty(face(), "Series", {1}).pdispVal);
  EXPECT_EQ(callMethod(series, "AddXY", {2.0, 10.0}).lVal, 0);
  // This point has the smaller x and still gets index 1, so points are numbered in the order they
  // were added. The last argument is the point's colour; the first point had none and reads back
  // clTeeColor.
  EXPECT_EQ(callMethod(series, "AddXY", {1.0, 20.0, "", 255}).lVal, 1);
  EXPECT_EQ(getProperty(series, "Count").lVal, 2);
  EXPECT_EQ(getProperty(series, "PointColor", {0}).lVal, clTeeColor);
  EXPECT_EQ(getProperty(series, "PointColor", {1}).lVal, 255);
  EXPECT_FALSE(model->series(0).style->active);
  EXPECT_EQ(model->series(1).kind(), scFastLine);
  EXPECT_THROW(getProperty(face(), "Series", {2}), com::ComError);
  callMethod(face(), "RemoveSeries", {1});
  // The client still holds its series object, but the chart has dropped the series, so the call
  // has to fail and not reach a removed one.
  EXPECT_THROW(getProperty(series, "Count"), com::ComError);
}

TEST_F(AutomationTest, AxisMembersConvertAndSetBothLimits) {
  com::ComPtr<IDispatch> left = follow(face(), "Axis.Left");
  // Setting the limits by hand also turns the automatic ones off.
  callMethod(left, "SetMinMax", {10.0, 20.0});
  EXPECT_FALSE(getProperty(left, "Automatic").boolVal);
  EXPECT_EQ(getProperty(left, "Minimum").dblVal, 10);
  putProperty(left, "Automatic", true);
  EXPECT_TRUE(model->leftAxis().settings->automaticMinimum);
  // One limit that is no longer automatic is enough for Automatic to read false.
  putProperty(left, "AutomaticMinimum", false);
  EXPECT_FALSE(getProperty(left, "Automatic").boolVal);
  // The model's position is cut to a whole number in the same way the automation method returns
  // it.
  EXPECT_EQ(callMethod(left, "CalcPosValue", {15.0}).lVal, static_cast<LONG>(model->leftAxis().calcPosValue(15)));
}

TEST_F(AutomationTest, AMinorTickCountNoDrawingCanShowIsRefused) {
  com::ComPtr<IDispatch> left = follow(face(), "Axis.Left");
  // A known good value first, so the check after the loop can show that the refused writes left it
  // alone.
  putProperty(left, "MinorTickCount", 9);
  // One below the range, one above it, and the two largest LONG values, where a check that did
  // arithmetic on the count could overflow.
  const LONG refused[] = {-1, kMostMinorTickCount + 1, 2147483646, 2147483647};
  for (LONG count : refused) EXPECT_THROW(putProperty(left, "MinorTickCount", count), com::ComError) << count;
  EXPECT_EQ(getProperty(left, "MinorTickCount").lVal, 9);
  // The limit itself is still accepted.
  putProperty(left, "MinorTickCount", static_cast<LONG>(kMostMinorTickCount));
  EXPECT_EQ(model->leftAxis().settings->minorTickCount, kMostMinorTickCount);
}

// Runs the script client in a process of its own; its exit status and what it printed.
std::pair<int, std::string> runScriptClient(const std::string& caption) {
  return ::testing::runCommand(std::string(CHART_SCRIPT_CLIENT) + " '" + caption + "'");
}

TEST_F(AutomationTest, AScriptClientInItsOwnProcessFindsTheChartThroughItsRegistration) {
  // Has to run before the registration: exit status 1 shows that the client cannot find the chart
  // without it.
  EXPECT_EQ(runScriptClient("COUNTS").first, 1);
  // The steps below need the registration, so a failure ends the test here.
  ASSERT_EQ(com::registerServerLibrary(CHART_AUTOMATION_LIBRARY), S_OK);
  std::string progId;
  ASSERT_EQ(com::ProgIDFromCLSID(CLSID_TChart, progId), S_OK);
  EXPECT_EQ(progId, "TeeChart.TChart");
  EXPECT_EQ(runScriptClient("COUNTS"), std::make_pair(0, std::string("COUNTS 2")));
}

TEST_F(AutomationTest, TheChartWithoutAWindowIsMadeByItsProgId) {
  auto created = com::createObject<IDispatch>("TeeChart.TChart");
  ASSERT_TRUE(created);
  EXPECT_EQ(callMethod(created.get(), "AddSeries", {4}).lVal, 0);
  EXPECT_EQ(getProperty(created.get(), "SeriesCount").lVal, 1);
  // The created object has a chart of its own, so the fixture's chart still has no series.
  EXPECT_EQ(getProperty(face(), "SeriesCount").lVal, 0);
}

TEST_F(AutomationTest, EnumerationsTravelWithTheControlsNumbers) {
  // A fresh chart already has a centred header and a raised outer bevel, so these two lines check
  // defaults. The leading :: picks the global enumerators.
  EXPECT_EQ(getProperty(follow(face(), "Header"), "Alignment").lVal, ::taCenter);
  EXPECT_EQ(getProperty(follow(face(), "Panel"), "BevelOuter").lVal, ::bvRaised);
  putProperty(follow(face(), "Axis.Bottom.GridPen"), "Style", ::psDashDot);
  EXPECT_EQ(model->bottomAxis().settings->gridPen.style, psDashDot);
}

}  // namespace
}  // namespace chart
