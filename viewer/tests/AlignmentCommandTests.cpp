// The alignment commands of the tool kit by key, pop-up item and panel button, and resampling
// the secondary onto the primary's grid.
#include "AlignmentTest.h"
#include "ResampleForm.h"
#include "Surface.h"
#include "registry/Key.h"

namespace viewer::test {
namespace {

// The shift argument of key() is a mask of modifier keys. Tests add further bits to this one to
// show that most commands want Shift alone.
constexpr SHORT kShift = 1;

class AlignmentCommandTest : public AlignmentTest {
 protected:
  // The first nudge loads the resample window, which outlives the kit. It is unloaded here so that
  // the next test starts without it and with no step sizes left over; the flag is set first so
  // that it already holds during the unload.
  ~AlignmentCommandTest() override {
    if (ResampleForm* steps = loadedResampleForm()) {
      steps->setEnteringAnotherToolMode(true);
      steps->unload();
    }
  }
  // Eleven points from 280 eV in steps of 1 eV each.
  void gridSpectra(const std::vector<LONG>& primaryCounts, const std::vector<LONG>& secondaryCounts) {
    // The primary is the ticked spectrum and the secondary the current one, the pair the kit then
    // works with.
    primary = shown(primaryCounts, 280, 1);
    tick(primary.get());
    secondary = current(secondaryCounts, "C1s");
    putProperty(secondary.get(), "DBe", Variant(1.0));
    // Makes the binding take up the step size just written to the spectrum.
    callMethod(binding(secondary.get()).get(), "DataUpdate");
  }
  // The markers on points of their spectra: the arrows at `arrow`, the line at `line`.
  void placeMarkers(ToolKit& kit, LONG arrow, LONG line) {
    // The arrows share an index, not an energy: each gets the energy of that point on its own
    // spectrum. The line belongs to the secondary alone.
    kit.PriMarker().Be = energyAt(primary.get(), arrow);
    kit.SecMarker().Be = energyAt(secondary.get(), arrow);
    kit.YMarker().Be = energyAt(secondary.get(), line);
  }
  // The count as displayed: the offset is added before the scale is applied. A raw count of 100
  // with offset -55 and scale 20/3 shows as 300.
  double shown(IDispatch* spectrum, LONG index) {
    const double raw = getProperty(spectrum, "DPoint", {Variant(index)}).toDouble();
    return (raw + getProperty(spectrum, "YOffset").toDouble()) * getProperty(spectrum, "YScale").toDouble();
  }
  using AlignmentTest::shown;
  struct Display {
    double shift, offset, scale;
  };
  Display displayOf(IDispatch* spectrum) {
    return {getProperty(spectrum, "XShift").toDouble(), getProperty(spectrum, "YOffset").toDouble(),
            getProperty(spectrum, "YScale").toDouble()};
  }
  // Eleven equal counts, with single points replaced by index; the length matches the grid of
  // gridSpectra().
  static std::vector<LONG> level(LONG value, std::initializer_list<std::pair<int, LONG>> points) {
    std::vector<LONG> counts(11, value);
    for (auto [index, count] : points) counts[static_cast<std::size_t>(index)] = count;
    return counts;
  }
};

TEST_F(AlignmentCommandTest, ShiftXMovesTheSecondaryUnderThePrimaryArrowOnceAndShiftYOffsetsIt) {
  twoSpectra();
  auto kit = aligning();
  drawn();
  // Taken before any key is sent, because the alignment changes what the markers read.
  const double dX = kit->PriMarker().Be - kit->SecMarker().Be;
  const double dY = kit->PriMarker().cnts - kit->SecMarker().cnts;
  key(*kit, 'X', kShift);
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).shift, dX);
  key(*kit, 'X', kShift);
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).shift, dX) << "the second shift finds nothing to do";
  key(*kit, 'Y', kShift);
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).offset, dY);
  key(*kit, 'Y', 0);
  // Shift together with another modifier is refused as well, so the mask must equal kShift and not
  // merely contain it.
  key(*kit, 'X', kShift | 2);
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).offset, dY) << "without Shift alone nothing";
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).shift, dX);
}

TEST_F(AlignmentCommandTest, ShiftAScalesByOneOrTwoPointsAndAFailureIsShown) {
  struct Case {
    const char* name;
    LONG p1, p2, s1, s2;
    double scale, offset;  // offset NAN: the scale fails
  };
  // P2 and S2 are the counts at the arrow, P1 and S1 those at the line. With S2 = 100 the limit 3
  // sqrt(S2) is 30. A rise of 20 uses one point: scale 300 / 100 = 3, offset 0. A rise of exactly
  // 30 uses two: scale (300 - 100) / (100 - 70) = 6.67, offset 300 / 6.67 - 100 = -55. Equal P1
  // and P2 make the scale 0, and the offset then divides by it.
  const Case cases[] = {
      {"rise below 3 sqrt(S2): one point", 100, 300, 80, 100, 3.0, 0.0},
      {"a falling secondary: one point", 100, 300, 150, 100, 3.0, 0.0},
      {"rise of exactly 3 sqrt(S2): two points", 100, 300, 70, 100, 200.0 / 30, 300 / (200.0 / 30) - 100},
      {"S2 = 0", 100, 300, 70, 0, 1.0, NAN},
      {"P2 = P1 in two points", 300, 300, 10, 100, 1.0, NAN},
  };
  for (const Case& entry : cases) {
    // Point 3 is the arrow and takes the second count of each pair, point 7 the line and takes the
    // first.
    gridSpectra(level(50, {{3, entry.p2}, {7, entry.p1}}), level(50, {{3, entry.s2}, {7, entry.s1}}));
    // A starting offset other than 0 shows both outcomes: a successful alignment replaces it, a
    // failed one must leave it at 7.
    putProperty(secondary.get(), "YOffset", Variant(7.0));
    auto kit = aligning();
    placeMarkers(*kit, 3, 7);
    const std::size_t boxes = recorder.boxes().size();
    if (std::isnan(entry.offset)) dialogs.expectMsgBox("Division by zero", ui::vbOK);
    key(*kit, 'A', kShift);
    const Display now = displayOf(secondary.get());
    if (std::isnan(entry.offset)) {
      ASSERT_EQ(recorder.boxes().size(), boxes + 1) << entry.name;
      EXPECT_EQ(recorder.boxes().back().title, "GrossAlign()") << entry.name;
      EXPECT_EQ(now.scale, 1.0) << entry.name << ": the secondary as it was";
      EXPECT_EQ(now.offset, 7.0) << entry.name;
    } else {
      EXPECT_DOUBLE_EQ(now.scale, entry.scale) << entry.name;
      EXPECT_NEAR(now.offset, entry.offset, 1e-9) << entry.name;
      EXPECT_NEAR(shown(secondary.get(), 3), entry.p2, 1e-9) << entry.name << ": the arrow on the primary's count";
    }
    // The kit is released before its spectra are removed, and each case starts with an empty
    // display.
    kit.reset();
    removeAll();
  }
}

TEST_F(AlignmentCommandTest, F6MatchesTheSecondaryToThePrimaryAtTheArrowAndTheLine) {
  std::vector<LONG> p, s;
  for (LONG i = 0; i < 11; ++i) {
    // The primary is twice the secondary at each point: 160 against 80 at the arrow, 240 against
    // 120 at the line. One scale and offset can therefore meet both points.
    p.push_back(100 + 20 * i);
    s.push_back(50 + 10 * i);
  }
  gridSpectra(p, s);
  auto kit = aligning();
  placeMarkers(*kit, 3, 7);
  key(*kit, 117);
  EXPECT_NEAR(shown(secondary.get(), 3), p[3], 1e-6);
  EXPECT_NEAR(shown(secondary.get(), 7), p[7], 1e-6);
}

TEST_F(AlignmentCommandTest, RefusalsOfTheDataModelAndMarkersOffTheSecondaryAreShown) {
  gridSpectra(level(100, {}), level(50, {}));
  // The primary keeps its step of 1 eV, so the two grids no longer agree and F6 is refused with
  // the scale untouched.
  putProperty(secondary.get(), "DBe", Variant(0.5));
  auto kit = aligning();
  placeMarkers(*kit, 3, 7);
  dialogs.expectMsgBox("different stepsizes", ui::vbOK);
  key(*kit, 117);
  EXPECT_EQ(recorder.boxes().back().title, "GrossAlign()");
  EXPECT_EQ(displayOf(secondary.get()).scale, 1.0);
  // 400 eV lies far beyond the secondary's eleven points, so no count can be looked up for the
  // arrow.
  kit->SecMarker().Be = 400;
  dialogs.expectMsgBox("Subscript out of range", ui::vbOK);
  key(*kit, 'A', kShift);
  EXPECT_EQ(recorder.boxes().back().title, "GrossAlign()");
  EXPECT_EQ(displayOf(secondary.get()).scale, 1.0);
}

TEST_F(AlignmentCommandTest, TheArrowKeysNudgeByTheResampleWindowsSteps) {
  struct Case {
    SHORT key, shift;
    Display change;
  };
  // Left and right move the energy shift by 1 whatever the modifiers, as 37 with 6 shows. Up and
  // down change the offset by 1 without a modifier and the scale by 0.1 with Shift alone; with
  // other modifiers they do nothing.
  const Case cases[] = {{37, 0, {1, 0, 0}},    {39, 0, {-1, 0, 0}}, {37, 6, {1, 0, 0}},
                        {38, 0, {0, 1, 0}},    {40, 0, {0, -1, 0}}, {38, 1, {0, 0, 0.1}},
                        {40, 1, {0, 0, -0.1}}, {38, 3, {0, 0, 0}},  {40, 2, {0, 0, 0}}};
  twoSpectra();
  auto kit = aligning();
  for (const Case& entry : cases) {
    // Display values add up from case to case, so each case is judged by its difference from the
    // state before it.
    const Display before = displayOf(secondary.get());
    key(*kit, entry.key, entry.shift);
    const Display after = displayOf(secondary.get());
    EXPECT_NEAR(after.shift - before.shift, entry.change.shift, 1e-12) << entry.key << "/" << entry.shift;
    EXPECT_NEAR(after.offset - before.offset, entry.change.offset, 1e-12) << entry.key << "/" << entry.shift;
    EXPECT_NEAR(after.scale - before.scale, entry.change.scale, 1e-12) << entry.key << "/" << entry.shift;
  }
  ASSERT_TRUE(loadedResampleForm()) << "loaded by the first nudge";
  EXPECT_TRUE(loadedResampleForm()->isHidden());
  loadedResampleForm()->txtXOffset().setText("0.5");
  key(*kit, 37);
  // The shifts of the table, +1, -1 and +1, leave 1. The last nudge adds the 0.5 just typed, so
  // the step is read from the box at each key press. The sum is 1.5.
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).shift, 1 - 1 + 1 + 0.5);
}

TEST_F(AlignmentCommandTest, F3F4AndTheLettersWithoutShiftDoNothing) {
  twoSpectra();
  auto kit = aligning();
  const Display before = displayOf(secondary.get());
  const double be = kit->SecMarker().Be;
  // F3 and F4, then X, Y, A and C by their key codes, with no modifier or one other than Shift.
  for (auto [code, shift] : {std::pair<SHORT, SHORT>{114, 0}, {115, 0}, {88, 0}, {89, 2}, {65, 0}, {67, 0}})
    key(*kit, code, shift);
  const Display after = displayOf(secondary.get());
  EXPECT_EQ(after.shift, before.shift);
  EXPECT_EQ(after.offset, before.offset);
  EXPECT_EQ(after.scale, before.scale);
  EXPECT_EQ(kit->SecMarker().Be, be);
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(AlignmentCommandTest, NudgingWithoutASecondaryIsShown) {
  auto first = shown(alignmentPeak());
  tick(first.get());
  shown(alignmentPeak(), 281);
  // With no current spectrum there is nothing to become the secondary, although a second one is
  // displayed. EstablishPriSec fails, and a later nudge reports the missing object in a box
  // instead of raising an error.
  putProperty(control(), "CSpectrum", Variant(static_cast<IDispatch*>(nullptr)));
  auto kit = kitFor("SS");
  EXPECT_FALSE(kit->EstablishPriSec(datasetCount()));
  dialogs.expectMsgBox("Object variable", ui::vbOK);
  EXPECT_FALSE(kit->Nudge(0, 37));
  EXPECT_EQ(recorder.boxes().back().title, "Nudge()");
}

TEST_F(AlignmentCommandTest, F5ShowsOnlyTheTwoSpectraAndThenAllAgain) {
  twoSpectra();
  // A third spectrum that belongs to neither role; it is the one that F5 hides and brings back.
  auto other = shown(alignmentPeak(), 285);
  auto kit = aligning();
  key(*kit, 116);
  EXPECT_TRUE(kit->SpectraHidden());
  // Hiding reaches both the drawn binding and the spectrum's own property, while the secondary
  // stays visible.
  EXPECT_FALSE(getProperty(binding(other.get()).get(), "Visible").toBool());
  EXPECT_FALSE(getProperty(other.get(), "Visible").toBool());
  EXPECT_TRUE(getProperty(binding(secondary.get()).get(), "Visible").toBool());
  key(*kit, 116);
  EXPECT_FALSE(kit->SpectraHidden());
  EXPECT_TRUE(getProperty(binding(other.get()).get(), "Visible").toBool());
  EXPECT_TRUE(getProperty(binding(other.get()).get(), "SVisible").toBool()) << "shown comes back ticked";
}

TEST_F(AlignmentCommandTest, ThePopUpItemsRunTheCommandsOfTheirIndex) {
  twoSpectra();
  auto kit = aligning();
  kit->setPopDualMode(objectOf(control(), "popSetSpecs").get());
  drawn();
  const double dX = kit->PriMarker().Be - kit->SecMarker().Be;
  ui::PopupMenu& menu = surface().setSpecs();
  // The first two items must run without a message and without hiding the spectra. Item 3 then
  // hides the others, as F5 does, and item 6 shifts the secondary, as Shift+X does.
  for (int index : {0, 1}) menu.item(index)->trigger();
  EXPECT_FALSE(kit->SpectraHidden());
  menu.item(3)->trigger();
  EXPECT_TRUE(kit->SpectraHidden());
  menu.item(6)->trigger();
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).shift, dX);
  // These indexes stand for no command. They are passed to the kit directly, and each one ends in
  // a critical box.
  for (int index : {2, 4, 9, 11}) {
    dialogs.expectMsgBox("Unknown Item type", ui::vbOK);
    kit->menuItemClicked(index);
    EXPECT_EQ(recorder.boxes().back().title, "Fatal Error") << index;
    EXPECT_EQ(recorder.boxes().back().style, ui::vbCritical) << index;
  }
}

TEST_F(AlignmentCommandTest, ThePanelsShiftAndScaleButtonsAlign) {
  twoSpectra();
  // The panel is set up for the mode before the kit starts, and the test finds its two buttons by
  // object name.
  ToolParametersForm& panel = panelFor("SS");
  auto kit = aligning();
  drawn();
  const double dX = kit->PriMarker().Be - kit->SecMarker().Be;
  panel.findChild<QPushButton*>("cmdShift")->click();
  EXPECT_DOUBLE_EQ(displayOf(secondary.get()).shift, dX);
  panel.findChild<QPushButton*>("cmdScale")->click();
  // Only a change from the initial scale of 1 is checked; the exact values are covered by the
  // Shift+A cases.
  EXPECT_NE(displayOf(secondary.get()).scale, 1.0);
}

TEST_F(AlignmentCommandTest, CentringBeforeAChoiceIsShown) {
  // This kit never had EstablishPriSec called, so it has no spectra to centre the markers on.
  auto kit = kitFor("SS");
  dialogs.expectMsgBox("Object variable", ui::vbOK);
  EXPECT_FALSE(kit->CenterMarkers());
  EXPECT_EQ(recorder.boxes().back().prompt.find("= "), std::string::npos) << "the description alone";
  EXPECT_EQ(recorder.boxes().back().title, "CenterMarkers()");
}

TEST_F(AlignmentCommandTest, TheCurrentSpectrumMustBeAnchored) {
  twoSpectra();
  auto kit = aligning();
  EXPECT_TRUE(kit->Anchored());
  // A scale other than 1 on the current spectrum is enough to make Anchored() refuse.
  putProperty(secondary.get(), "YScale", Variant(1.5));
  dialogs.expectMsgBox("Primary spectrum must be anchored", ui::vbOK);
  EXPECT_FALSE(kit->Anchored());
  EXPECT_EQ(recorder.boxes().back().title, "Message");
}

TEST_F(AlignmentCommandTest, ResamplingPutsTheSecondaryOnThePrimarysGrid) {
  // Starts without the setting, to show that a missing value counts as "1" and is written back as
  // such.
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration").deleteValue("Resample");
  twoSpectra();
  // Puts the secondary's start off the primary's grid. The resampled result has to begin at 280.0
  // instead.
  putProperty(secondary.get(), "LowBe", Variant(279.55));
  auto kit = aligning();
  auto result = kit->ResampleSecondary(kit->PrimarySpec(), kit->SecondarySpec());
  EXPECT_EQ(registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")->readString("Resample"),
            std::optional<std::string>("1"));
  ASSERT_TRUE(result);
  EXPECT_EQ(getProperty(static_cast<IDispatch*>(result.get()), "LowBe").toDouble(), 280.0);
  EXPECT_EQ(currentSpectrum().get(), static_cast<IDispatch*>(result.get()));
  // The primary and the result are left. The old secondary loses its region, but the kit goes on
  // holding it as its secondary.
  EXPECT_EQ(regions().size(), 2u) << "the secondary gave way to the result";
  EXPECT_EQ(static_cast<IDispatch*>(kit->SecondarySpec()), secondary.get()) << "the kit's secondary stays";
}

TEST_F(AlignmentCommandTest, ResamplingRefusesAScannedWithAnUnscannedSpectrumAndFollowsTheSetting) {
  twoSpectra();
  auto kit = aligning();
  putProperty(secondary.get(), "IsScanned", Variant(false));
  dialogs.expectMsgBox("Both spectra must be scanned or unscanned", ui::vbOK);
  EXPECT_FALSE(kit->ResampleSecondary(kit->PrimarySpec(), kit->SecondarySpec()));
  putProperty(secondary.get(), "IsScanned", Variant(true));
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  configuration.writeString("Resample", "0");
  // "0" turns resampling off: the very same secondary comes back, not a copy. With "2" the result
  // is null.
  EXPECT_EQ(kit->ResampleSecondary(kit->PrimarySpec(), kit->SecondarySpec()).get(), kit->SecondarySpec());
  configuration.writeString("Resample", "2");
  EXPECT_FALSE(kit->ResampleSecondary(kit->PrimarySpec(), kit->SecondarySpec()));
  EXPECT_FALSE(kit->ResampleSecondary(nullptr, kit->SecondarySpec()));
  // None of the calls above may add or remove a region.
  EXPECT_EQ(regions().size(), 2u);
}

TEST_F(AlignmentCommandTest, SimilarSpectraAgreeInTheirAcquisition) {
  twoSpectra();
  auto kit = aligning();
  EXPECT_TRUE(kit->SimiliarSpecs(kit->PrimarySpec(), kit->SecondarySpec()));
  for (const char* property : {"FGeV", "SpotSize", "DwellMs", "Resolution"}) {
    // The old value is put back after each round, so that every property is shown to matter by
    // itself.
    const Variant kept = getProperty(secondary.get(), property);
    putProperty(secondary.get(), property, Variant(LONG(7)));
    EXPECT_FALSE(kit->SimiliarSpecs(kit->PrimarySpec(), kit->SecondarySpec())) << property;
    putProperty(secondary.get(), property, kept);
  }
}

TEST_F(AlignmentCommandTest, TheBeShiftBoxShiftsThePrimaryAndKeepsAnEmptyText) {
  twoSpectra();
  auto kit = aligning();
  // True means cancel, in the manner of a Validate event. A number is accepted with false and
  // becomes the primary's BEShift.
  EXPECT_TRUE(kit->BeshiftboxValidate("")) << "cancelled: the focus stays";
  EXPECT_FALSE(kit->BeshiftboxValidate("1.5"));
  EXPECT_EQ(getProperty(primary.get(), "BEShift").toDouble(), 1.5);
  // A fresh kit has no primary. It accepts the text but changes nothing, so the shift stays at
  // 1.5.
  EXPECT_FALSE(kitFor("SS")->BeshiftboxValidate("2")) << "no primary, nothing";
  EXPECT_EQ(getProperty(primary.get(), "BEShift").toDouble(), 1.5);
}

}  // namespace
}  // namespace viewer::test
