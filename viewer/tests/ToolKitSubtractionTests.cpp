// Satellite and background subtraction of the tool kit.
#include "StartupSettings.h"
#include "ToolKit.h"
#include "ToolPrefTest.h"
#include "ToolTest.h"

namespace viewer::test {
namespace {

// The coefficients start at 1 and 0, unlike any result expected below, so an update that wrote
// nothing would be noticed.
std::string satelliteGroup(int filterMode, const std::string& satellites) {
  return "XraySource=AlKa;SourceEnergy=1486.6;FilterMode=" + std::to_string(filterMode) + ";Satellites=" + satellites +
         ";Coef_m=1;Coef_b=0;";
}

class SubtractionTest : public ToolTest {
 protected:
  // The check on the engine's result does not stop the test, so a text it refuses may leave the
  // returned pointer empty.
  static com::ComPtr<IXRaySatelliteGroup> groupOf(const std::string& text) {
    auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
    com::ComPtr<IXRaySatelliteGroup> group;
    EXPECT_EQ(engine->CreateSatelliteGroupFromString(com::Bstr(text).get(), group.out()), S_OK);
    return group;
  }
  // A flat 1000 with a block of 5000 at points 90 to 109. The text given as the X-ray type is
  // where the subtraction finds the source and its satellites.
  com::ComPtr<IDispatch> acquired(const std::string& xrayType) {
    std::vector<LONG> counts(201, 1000);
    for (int i = 90; i < 110; ++i) counts[static_cast<std::size_t>(i)] = 5000;
    auto spectrum = current(counts, "C1s");
    putProperty(spectrum.get(), "XRayType", Variant(xrayType));
    return spectrum;
  }
  // Needs at least one recorded box, since back on an empty list is undefined.
  const BoxRecorder::Box& lastBox() { return recorder.boxes().back(); }
};

TEST_F(SubtractionTest, TheFilterLineRunsThroughTheTwoTransmissions) {
  struct Case {
    const char* satellites;
    bool filterOn;
    EnumSatelliteFilterMode mode;
    double m;
    double b;
  };
  // The line joins the nearest and the farthest satellite; the one at 30 changes nothing. From 0.9
  // at 5 to 0.5 at 70 the slope is -0.4 / 65, rounded to -0.006154, and b is 0.5 + 0.006154 * 70 =
  // 0.93078. With the filter off both are still written, but the mode is none. A single satellite
  // gives no slope, so m is 0 and b the near transmission, 0.9.
  const Case cases[] = {{"{ a, 5, 2 }, { b, 30, 1 }, { c, 70, 1 }", true, FilterModeAdjust, -0.006154, 0.93078},
                        {"{ a, 5, 2 }, { c, 70, 1 }", false, FilterModeNone, -0.006154, 0.93078},
                        {"{ a, 9.6, 2 }", true, FilterModeAdjust, 0, 0.9}};
  auto kit = kitFor("ST");
  for (const Case& entry : cases) {
    auto group = groupOf(satelliteGroup(2, entry.satellites));
    EXPECT_TRUE(kit->UpdateFilterSpecification(group.get(), 0.9, 0.5, entry.filterOn, 6));
    EnumSatelliteFilterMode mode{};
    double m = 0;
    double b = 0;
    group->get_filterMode(&mode);
    group->get_FilterCoefm(&m);
    group->get_FilterCoefb(&b);
    EXPECT_EQ(mode, entry.mode) << entry.satellites;
    EXPECT_DOUBLE_EQ(m, entry.m) << entry.satellites;
    EXPECT_DOUBLE_EQ(b, entry.b) << entry.satellites;
  }
}

// The result is placed as a second region and becomes the current spectrum. The second Execute
// therefore meets a spectrum already marked as subtracted, tells the user and adds no third
// region.
TEST_F(SubtractionTest, SatellitesOfTheCurrentSpectrumAreSubtractedOnce) {
  auto source = acquired(satelliteGroup(1, "{ a, 5.6, 10 }, { b, 9.6, 7.8 }"));
  ToolParametersForm& panel = panelFor("ST");
  panel.setOldName(1);
  kitFor("ST")->Execute();
  EXPECT_EQ(regions(), (std::vector<std::string>{"C1s", "C1s(SatSub)"}));
  auto result = currentSpectrum();
  EXPECT_TRUE(getProperty(result.get(), "SatelliteSubtracted").toBool());
  EXPECT_EQ(getProperty(result.get(), "XRayType").toString(), getProperty(source.get(), "XRayType").toString());
  EXPECT_LT(callMethod(result.get(), "DPoint", {LONG(60)}).toLong(), 1000) << "a replica of the peak was taken off";
  dialogs.expectMsgBox("Satellites have already been subtracted", ui::vbOK);
  kitFor("ST")->Execute();
  EXPECT_EQ(regions().size(), 2u);
}

// What differs from the accepted case is the filter mode of 0. The satellite in the text does not
// help: the spectrum is refused and no region is added.
TEST_F(SubtractionTest, AMonochromatisedSpectrumIsRefused) {
  acquired(satelliteGroup(0, "{ a, 5.6, 10 }"));
  panelFor("ST");
  dialogs.expectMsgBox("Then spectra identifier indicates It was taken with a monochromator", ui::vbOK);
  kitFor("ST")->Execute();
  EXPECT_EQ(regions().size(), 1u);
}

// The source is named but its satellite list is empty. Two messages follow in this order, first
// the missing parameters and then the failed update, and the run stops before a result is placed.
TEST_F(SubtractionTest, AGroupThatCannotBeUpdatedPlacesNothing) {
  acquired(satelliteGroup(1, ""));
  ToolParametersForm& panel = panelFor("ST");
  panel.setUseCaptureValues(0);
  dialogs.expectMsgBox("No satellite parameter were stored with spectrum.", ui::vbOK)
      .expectMsgBox("Can't update Satellite Subtraction specification", ui::vbOK);
  kitFor("ST")->Execute();
  EXPECT_EQ(regions().size(), 1u);
}

// An empty text is caught before it is read as a satellite group, so the user gets an explanation
// under the title "Message" and not the engine's error.
TEST_F(SubtractionTest, ASpectrumWithoutASourceIsRefusedInWords) {
  acquired("");
  panelFor("ST");
  dialogs.expectMsgBox(
      "This spectrum carries no X-ray source, so its satellites are not known and cannot be "
      "subtracted. The satellite parameters of the source are stored with a spectrum when it is "
      "acquired; an imported spectrum or one made without them has none.",
      ui::vbOK);
  kitFor("ST")->Execute();
  EXPECT_EQ(lastBox().title, "Message");
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(regions().size(), 1u);
}

// Here there is a text, but one that names just the source. The engine's own description is shown,
// and the title names the routine, which tells this failure from the worded refusal.
TEST_F(SubtractionTest, AnUnreadableSatelliteTextIsShownWithItsDescription) {
  acquired("XraySource=AlKa;");
  panelFor("ST");
  dialogs.expectMsgBox("incompletely specified", ui::vbOK);
  kitFor("ST")->Execute();
  EXPECT_EQ(lastBox().title, "SatelliteSubtract()");
  EXPECT_EQ(regions().size(), 1u);
}

// Background subtraction over a marked range of a spectrum from 280 eV in steps of 0.1 eV:
// 296 eV is point 40, 284 eV point 160.
class BackgroundTest : public SubtractionTest {
 protected:
  // Runs one background subtraction and returns the points of the same spectrum, which is changed
  // in place. DataX takes the high end of the range and DataDX the low end, not a width. A message
  // the run will show has to be expected before this is called.
  std::vector<LONG> subtracted(const std::vector<LONG>& counts, SHORT bgtype = 1, double high = 296, double low = 284) {
    auto spectrum = current(counts, "C1s");
    auto link = com::createObject<_Dlink>("VornViewer.Dlink");
    link->put_DataX(high);
    link->put_DataDX(low);
    link->put_bgtype(bgtype);
    auto kit = kitFor("SB");
    kit->setDatalink(link.get());
    kit->Execute();
    std::vector<LONG> points(counts.size());
    for (std::size_t i = 0; i < points.size(); ++i)
      points[i] = callMethod(spectrum.get(), "DPoint", {LONG(i)}).toLong();
    return points;
  }
};

TEST_F(BackgroundTest, TheRangeLosesItsBackgroundTheSidesFollowAndTheLowestPointIsLifted) {
  std::vector<LONG> counts(201, 1000);
  // Points 40 to 159 lose a background of 1000 and fall to 0. The points right of 160 lose its
  // 1000, so this one becomes 880 - 1000 = -120. That is the lowest, so all points rise by 120: it
  // ends at 0, the range at 120 and the low end at 1120.
  counts[180] = 880;
  const std::vector<LONG> points = subtracted(counts);
  EXPECT_EQ(points[40], 120) << "inside: the background taken off, then lifted by 120";
  EXPECT_EQ(points[159], 120);
  EXPECT_EQ(points[160], 1120) << "the low end keeps its count";
  EXPECT_EQ(points[0], 1120) << "left: less the range's first point";
  EXPECT_EQ(points[161], 120) << "right: less the low end";
  EXPECT_EQ(points[180], 0);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_EQ(readSetting("EndPointAvg"), "1") << "a missing averaging is written";
}

// Point 0 ends at 1000 - 100 = 900, where 100 is what remains of the range's first point, and
// point 200 at 1001 - 1000 = 1. Nothing is negative, so nothing is lifted, and nothing reaches
// zero. The user is told, but the new counts are kept.
TEST_F(BackgroundTest, NoPointAtZeroIsToldAndTheChangesStay) {
  std::vector<LONG> counts(201, 1001);
  for (int i = 0; i < 40; ++i) counts[static_cast<std::size_t>(i)] = 1000;
  for (int i = 40; i < 160; ++i) counts[static_cast<std::size_t>(i)] = 1300;
  counts[160] = 1000;
  dialogs.expectMsgBox("Subtracting background failed. No points are at zero.", ui::vbOK);
  const std::vector<LONG> points = subtracted(counts);
  EXPECT_EQ(lastBox().style, ui::vbCritical);
  EXPECT_EQ(points[0], 900);
  EXPECT_EQ(points[200], 1);
}

TEST_F(BackgroundTest, AFailureLeavesThePointsAsTheyWere) {
  std::vector<LONG> counts(201, 1000);
  // Point 190 falls to -100,001,000, so the lift would take this point to 2,200,001,000, beyond
  // the 2,147,483,647 a LONG can hold. The overflow shows up this late in the work, yet none of
  // the earlier changes may remain in the spectrum.
  counts[10] = 2'100'000'000;
  counts[190] = -100'000'000;
  dialogs.expectMsgBox("Overflow", ui::vbOK);
  EXPECT_EQ(subtracted(counts), counts);
  EXPECT_EQ(lastBox().title, "SubtractBackground()");
}

// The counts are those of the first test, where type 1 changes them, so it is the type 0 alone
// that stops the work. It does so without a message.
TEST_F(BackgroundTest, NoBackgroundTypeDoesNothing) {
  std::vector<LONG> counts(201, 1000);
  counts[180] = 880;
  EXPECT_EQ(subtracted(counts, 0), counts);
  EXPECT_TRUE(recorder.boxes().empty());
}

// 40,000 points go beyond 32,767, the highest index a SHORT can hold. The range from 4000 to 300
// ends at point 39,799, so both points checked lie to its right: 900 - 1000 = -100 is lifted to 0,
// and the last point from 0 to 100.
TEST_F(BackgroundTest, SpectraOfManyPointsHaveNoIndexLimit) {
  std::vector<LONG> counts(40'000, 1000);
  counts[39'990] = 900;
  const std::vector<LONG> points = subtracted(counts, 1, 4000, 300);
  EXPECT_EQ(points[39'990], 0);
  EXPECT_EQ(points[39'999], 100);
  EXPECT_TRUE(recorder.boxes().empty());
}

}  // namespace
}  // namespace viewer::test
