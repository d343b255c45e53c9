// Choosing the primary and the secondary spectrum, and the alignment markers drawn on the
// chart, hit under the pointer and dragged along a spectrum.
#include "AlignmentTest.h"
#include "chart/Chart.h"

namespace viewer::test {
namespace {

using MarkerTest = AlignmentTest;

// Rounds to the nearest pixel and drops the alpha byte, so black compares as plain 0 and expected
// colours need the same mask.
QRgb colourAt(const QImage& image, double x, double y) {
  return image.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))) & 0xFFFFFF;
}

// The choice needs exactly one ticked spectrum, which becomes the primary, while the current one
// becomes the secondary. A spectrum that is both ticked and current serves as both, and that is
// allowed.
TEST_F(MarkerTest, ChoosingThePrimaryAndTheSecondary) {
  struct Case {
    const char* name;
    bool tickFirst;
    bool tickSecond;
    bool secondCurrent;  // else the first is current
    bool answer;
  };
  const Case cases[] = {{"none ticked", false, false, true, false},
                        {"two ticked", true, true, true, false},
                        {"one ticked, the other current", true, false, true, true},
                        {"the ticked one also current", true, false, false, true}};
  for (const Case& entry : cases) {
    // Fresh spectra for each row, so that ticks and colours from the row before cannot decide the
    // answer.
    auto first = shown(alignmentPeak(), 280);
    auto second = shown(alignmentPeak(), 281);
    tick(first.get(), entry.tickFirst);
    tick(second.get(), entry.tickSecond);
    putProperty(control(), "CSpectrum", Variant((entry.secondCurrent ? second : first).get()));
    auto kit = kitFor("AS");
    EXPECT_EQ(kit->EstablishPriSec(datasetCount()), entry.answer) << entry.name;
    EXPECT_EQ(kit->InAlignment(), entry.answer) << entry.name;
    if (entry.answer) {
      // The first spectrum is the ticked one in both accepted rows, so the primary stays the same
      // and the secondary alone depends on which is current.
      IDispatch* expectedSecondary = (entry.secondCurrent ? second : first).get();
      EXPECT_EQ(static_cast<IDispatch*>(kit->PrimarySpec()), first.get()) << entry.name;
      EXPECT_EQ(static_cast<IDispatch*>(kit->SecondarySpec()), expectedSecondary) << entry.name;
      EXPECT_EQ(getProperty(objectOf(expectedSecondary, "Properties").get(), "Item", {Variant("Color")}).toLong(),
                65280)
          << entry.name << ": the secondary ends green";
      for (AlignMarker* marker : {&kit->PriMarker(), &kit->SecMarker(), &kit->YMarker()})
        EXPECT_TRUE(marker->Visible) << entry.name;
      if (!entry.secondCurrent) {
        EXPECT_EQ(static_cast<IDispatch*>(kit->PriMarker().Spec.get()), kit->YMarker().Spec.get())
            << "all three markers on the one spectrum";
      }
    } else {
      EXPECT_FALSE(kit->PrimarySpec()) << entry.name << ": refused before any choice";
    }
    // The kit's markers refer to the spectra, so the kit goes before they are removed.
    kit.reset();
    removeAll();
  }
}

TEST_F(MarkerTest, WithoutACurrentSpectrumTheChoiceFails) {
  auto first = shown(alignmentPeak(), 280);
  auto second = shown(alignmentPeak(), 281);
  tick(first.get());
  // The cast makes this a variant holding an empty object reference, which is how the control is
  // told that no spectrum is current.
  putProperty(control(), "CSpectrum", Variant(static_cast<IDispatch*>(nullptr)));
  auto kit = kitFor("AS");
  EXPECT_FALSE(kit->EstablishPriSec(datasetCount()));
  // The primary is picked from the tick before the current spectrum is looked at, so a failed
  // choice can leave it set. Callers must go by the answer and not by PrimarySpec.
  EXPECT_TRUE(kit->PrimarySpec()) << "the primary stays chosen";
  EXPECT_FALSE(kit->SecondarySpec());
}

TEST_F(MarkerTest, MarkersAreDrawnInTheirColoursAboveTheirPointsAndClippedToThePlot) {
  twoSpectra();
  auto kit = aligning();
  const QImage image = drawn();
  const AlignMarker& red = kit->PriMarker();
  const AlignMarker& green = kit->SecMarker();
  const AlignMarker& line = kit->YMarker();
  // Y1 is the end on the curve and y0 the upper end, as pixel rows grow downwards.
  EXPECT_DOUBLE_EQ(red.Y1 - red.y0, 15.0) << "from 15 pixels above the point to the point";
  EXPECT_DOUBLE_EQ(red.Be, energyAt(primary.get(), 100));
  EXPECT_DOUBLE_EQ(green.Be, energyAt(secondary.get(), 100));
  // Inside each head, beside the shaft.
  EXPECT_EQ(colourAt(image, red.x0 + 1, red.Y1 - 5), qRgb(255, 0, 0) & 0xFFFFFF);
  EXPECT_EQ(colourAt(image, green.x0 + 1, green.Y1 - 5), qRgb(0, 255, 0) & 0xFFFFFF);
  EXPECT_EQ(colourAt(image, line.x0, (line.y0 + line.Y1) / 2), 0u) << "the Y line is black";
  const auto plot = chart().chartRect();
  EXPECT_NEAR(line.Y1, plot.bottom, 1) << "the Y line stands on the plot's floor";
  EXPECT_LE(line.y0, red.Y1) << "and rises to the highest counts";
  // Counts up to 1000 only: the arrows' points lie above the plot, and nothing is drawn there.
  chart().leftAxis().setMinMax(0, 1000);
  // The bare picture is taken with the new axis and all markers hidden. The second differs from it
  // by the red marker alone, so equal pixels above the plot show that the clip holds.
  kit->PriMarker().Visible = false;
  kit->SecMarker().Visible = false;
  kit->YMarker().Visible = false;
  const QImage bare = drawn();
  kit->PriMarker().Visible = true;
  const QImage again = drawn();
  // Confirms that the arrow's point really lies above the plot; otherwise the pixel comparison
  // would pass without testing the clip.
  EXPECT_LT(red.Y1, chart().chartRect().top);
  for (int y = 0; y < static_cast<int>(chart().chartRect().top); ++y)
    ASSERT_EQ(again.pixel(static_cast<int>(red.x0), y), bare.pixel(static_cast<int>(red.x0), y)) << y;
}

TEST_F(MarkerTest, TheHitTestKeepsThreePixelsAndPrefersThePrimary) {
  twoSpectra();
  auto kit = aligning();
  // Sets the places by hand instead of drawing, so that the distances to the pointer are exact
  // whole pixels.
  auto place = [](AlignMarker& marker, double x, double top, double bottom) {
    marker.x0 = marker.X1 = x;
    marker.y0 = top;
    marker.Y1 = bottom;
  };
  place(kit->PriMarker(), 100, 50, 65);
  place(kit->SecMarker(), 300, 50, 65);
  place(kit->YMarker(), 500, 20, 300);
  struct Case {
    int x, y;
    AlignMarker* expected;
  };
  // The reach is three pixels on each side, the third included. The primary at x 100 from 50 to 65
  // is hit from x 97 and from y 47 to 68, and missed at 96, 46 and 69. The long Y line follows the
  // same rule, so 303 hits and 304 misses.
  const Case cases[] = {
      {97, 50, &kit->PriMarker()},  {96, 50, nullptr},  {100, 47, &kit->PriMarker()}, {100, 46, nullptr},
      {103, 68, &kit->PriMarker()}, {100, 69, nullptr}, {303, 55, &kit->SecMarker()}, {497, 150, &kit->YMarker()},
      {500, 17, &kit->YMarker()},   {500, 16, nullptr}, {500, 303, &kit->YMarker()},  {500, 304, nullptr},
      {500, 350, nullptr},          {504, 150, nullptr}};
  for (const Case& entry : cases)
    EXPECT_EQ(kit->IsOverMarker(entry.x, entry.y), entry.expected) << entry.x << "," << entry.y;
  // The secondary now covers x 99 to 105 and y 49 to 73 with its reach, so the pointer at 101, 60
  // is over both arrows.
  place(kit->SecMarker(), 102, 52, 70);
  EXPECT_EQ(kit->IsOverMarker(101, 60), &kit->PriMarker()) << "overlapping arrows: the primary";
  kit->PriMarker().Visible = false;
  EXPECT_EQ(kit->IsOverMarker(100, 55), &kit->PriMarker()) << "a hidden marker is hit at its last place";
}

// The start is half of the last index: 4 points give 1.5, 5 give 2 and 6 give 2.5. Rounded half to
// even all three become 2, whereas rounding halves up would give 3 for 6 points.
TEST_F(MarkerTest, AMarkerStartsOnTheMiddlePointRoundedHalfToEven) {
  for (int points : {4, 5, 6}) {
    twoSpectra(alignmentPeak(points), alignmentPeak(points));
    auto kit = aligning();
    drawn();
    EXPECT_DOUBLE_EQ(kit->PriMarker().Be, energyAt(primary.get(), 2)) << points;
    EXPECT_DOUBLE_EQ(kit->SecMarker().Be, energyAt(secondary.get(), 2)) << points;
    kit.reset();
    removeAll();
  }
}

TEST_F(MarkerTest, HoverPressDragAndRelease) {
  twoSpectra();
  auto kit = aligning();
  drawn();
  AlignMarker& green = kit->SecMarker();
  // Cutting to whole pixels moves the pointer by less than one, well within the reach of the hit
  // test.
  const int x = static_cast<int>(green.x0), y = static_cast<int>(green.Y1);
  EXPECT_TRUE(kit->UpdateMarkers(x, y, 0, 0));
  EXPECT_TRUE(kit->OverSecMarker());
  EXPECT_EQ(chart().interaction->cursor, -21);
  EXPECT_TRUE(kit->CheckForDrag(1));
  EXPECT_TRUE(kit->MouseBttnDown());
  // Zooming is off while a marker is held, so that the drag does not also draw a zoom box; the
  // release turns it on again.
  EXPECT_FALSE(chart().interaction->zoomEnabled);
  // Slightly off the energy of point 60, to show that the marker settles on the point and not on
  // the pointer.
  const double target = energyAt(secondary.get(), 60) + 0.02;
  kit->UpdateMarkers(x + 40, y, target, 0);
  // The energy given to UpdateMarkers is checked on the marker after a drawing, so each step of
  // the drag draws before it reads Be.
  drawn();
  EXPECT_TRUE(green.Moving);
  EXPECT_DOUBLE_EQ(green.Be, energyAt(secondary.get(), 60)) << "on the nearest point";
  // An energy 5 beyond the first point has no point of the spectrum under it, so the marker keeps
  // its last one instead of jumping to the end.
  kit->UpdateMarkers(x + 400, y, energyAt(secondary.get(), 0) + 5, 0);
  drawn();
  EXPECT_DOUBLE_EQ(green.Be, energyAt(secondary.get(), 60)) << "past the first point it stays";
  // The release ends the press, the moving state and the hover together, but leaves the marker's
  // energy as it is.
  EXPECT_TRUE(kit->ResetMarkers(1));
  EXPECT_FALSE(kit->MouseBttnDown());
  EXPECT_FALSE(green.Moving);
  EXPECT_FALSE(kit->OverSecMarker());
  EXPECT_TRUE(chart().interaction->zoomEnabled);
  drawn();
  EXPECT_DOUBLE_EQ(green.Be, energyAt(secondary.get(), 60)) << "keeps its point after the release";
  // Over no marker the call still answers True and sets the cursor back to 0.
  EXPECT_TRUE(kit->UpdateMarkers(2, 2, 0, 0));
  EXPECT_EQ(chart().interaction->cursor, 0);
  EXPECT_TRUE(kit->CheckForDrag(1)) << "a press on nothing is taken in alignment";
  EXPECT_FALSE(kit->MouseBttnDown());
}

// Without a chosen primary and secondary all three mouse calls answer False, in contrast to
// alignment, where even a press on nothing is taken.
TEST_F(MarkerTest, OutsideAlignmentTheKitTakesNothing) {
  auto kit = kitFor("IS");
  EXPECT_FALSE(kit->UpdateMarkers(1, 1, 0, 0));
  EXPECT_FALSE(kit->CheckForDrag(1));
  EXPECT_FALSE(kit->ResetMarkers(1));
}

}  // namespace
}  // namespace viewer::test
