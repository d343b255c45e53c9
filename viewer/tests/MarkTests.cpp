/*
 * Checks marks on the chart by setting them up through automation calls and comparing stored
 * values and drawn items with positions worked out from the series and axes. The base fixture
 * shows a two-peak spectrum and makes it the control's current one; a marked area is then built by
 * placing its high end, its low end and at last showing it. Pixel positions are read after the
 * chart has been drawn, so the order of draw and read matters. The end-mark tests add a set that
 * is also reachable through globals().ActiveEndMark, which the base destructor clears so that it
 * does not outlast the test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "EndMarkObject.h"
#include "OverlayTest.h"
#include "vb/Conversions.h"

namespace viewer::test {
namespace {

// The base fixture is complete before spectrum is initialised, so control() and shown() can be
// used in the constructor. The spectrum must be the control's CSpectrum before an area is marked,
// because the ends snap to its data points.
class MarkTest : public OverlayTest {
 protected:
  MarkTest() : spectrum(shown(twoPeaks())) { putProperty(control(), "CSpectrum", Variant(spectrum.get())); }
  ~MarkTest() override { globals().ActiveEndMark.reset(); }

  // A marked area from `high` to `low` eV with that background type, shown.
  com::ComPtr<IDispatch> markedArea(double high, double low, short bgtype) {
    // The link needs its control, document and background type before the ends are placed, and it
    // is made visible last, when both ends stand where the test wants them.
    auto link = com::createObject<IDispatch>("VornViewer.Dlink");
    putProperty(link.get(), "GSControl", Variant(objectOf(control(), "miGSControl").get()));
    putProperty(link.get(), "cdoc", Variant(control()));
    putProperty(link.get(), "bgtype", Variant(bgtype));
    moveEnd(link.get(), high, 0);
    // The first move puts both ends on one point. With SelectEnd false the next move takes the low
    // end, kept in DataDX, and leaves the high one in DataX: 296 then 284 gives DataX 296 and
    // DataDX 284.
    putProperty(link.get(), "SelectEnd", Variant(false));
    moveEnd(link.get(), low, 0);
    putProperty(link.get(), "Visible", Variant(true));
    return link;
  }
  // NewX is handed its numbers by reference, so they go into local variants; anything written back
  // to them is dropped, and callers read the snapped result from the link's properties.
  static void moveEnd(IDispatch* link, double energy, double counts) {
    Variant x(energy), y(counts);
    callMethod(link, "NewX", {Variant::byRef(&x), Variant::byRef(&y)});
  }
  static double number(IDispatch* object, const char* name) { return getProperty(object, name).toDouble(); }
  long counts(long index) { return getProperty(spectrum.get(), "DPoint", {Variant(index)}).toLong(); }
  double energyAt(long index) { return callMethod(spectrum.get(), "TBEofIndex", {Variant(index)}).toDouble(); }
  // The number of areas stored in the document, used to see that painting adds none.
  long groupCount() { return getProperty(objectOf(spectrum.get(), "CompositionGroups").get(), "Count").toLong(); }
  // Lines drawn in the pen's colour, the chart drawn once.
  std::vector<chart::testing::Drawn> linesIn(chart::Colour colour) {
    // Draws the chart anew at each call, so a property changed between two calls shows in the
    // second result. The lines keep the order in which they were drawn.
    std::vector<chart::testing::Drawn> found;
    for (const auto& item : drawn().ofKind("line"))
      if (item.pen.colour == colour) found.push_back(item);
    return found;
  }

  // Held for the whole test, so that a test can make another spectrum current and later put this
  // one back.
  com::ComPtr<IDispatch> spectrum;
};

TEST_F(MarkTest, EndsSnapToDataPointsInOrder) {
  auto link = com::createObject<IDispatch>("VornViewer.Dlink");
  putProperty(link.get(), "cdoc", Variant(control()));
  moveEnd(link.get(), 290.03, 7);
  // With one end placed, both ends hold the same point. 290.03 snaps to the point of 290, and the
  // 7 passed as counts is ignored in favour of the counts stored at that point.
  EXPECT_EQ(number(link.get(), "DataX"), number(link.get(), "DataDX"));
  EXPECT_DOUBLE_EQ(number(link.get(), "DataX"), energyAt(indexAt(290)));
  EXPECT_EQ(number(link.get(), "datay"), counts(indexAt(290)));
  EXPECT_FALSE(getProperty(link.get(), "SelectEnd").toBool());
  moveEnd(link.get(), 293.02, 7);
  // 293 is above 290, so the ends change places: the new end becomes DataX and the first one moves
  // to DataDX with its counts. SelectEnd turns true to follow the dragged end into its new place.
  EXPECT_DOUBLE_EQ(number(link.get(), "DataX"), energyAt(indexAt(293)));
  EXPECT_DOUBLE_EQ(number(link.get(), "DataDX"), energyAt(indexAt(290)));
  EXPECT_EQ(number(link.get(), "DataDy"), counts(indexAt(290)));
  EXPECT_TRUE(getProperty(link.get(), "SelectEnd").toBool()) << "the dragged end stays selected";
  // Reset clears the ends and hides the link, and sets background type 2 whatever was there
  // before.
  callMethod(link.get(), "Reset");
  EXPECT_EQ(number(link.get(), "DataX"), 0);
  EXPECT_EQ(getProperty(link.get(), "bgtype").toLong(), 2);
  EXPECT_FALSE(getProperty(link.get(), "Visible").toBool());
}

TEST_F(MarkTest, LinearBackgroundIsOneLineOnTheDrawnSpectrum) {
  putProperty(spectrum.get(), "YScale", Variant(2.0));
  putProperty(spectrum.get(), "YOffset", Variant(100.0));
  // DataUpdate is called after both properties are set, so that the drawn series has the new scale
  // and offset before positions are taken from it.
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  auto link = markedArea(296, 284, 1);
  // The drawing comes before X1 and Y1 are read, as these are the pixel positions of the painted
  // area.
  const auto canvas = drawn();
  const chart::Series& curve = seriesOf(spectrum.get());
  const double x1 = number(link.get(), "X1"), y1 = number(link.get(), "Y1");
  EXPECT_EQ(x1, vb::CInt(curve.calcXPos(number(link.get(), "DataX"))));
  // The offset is added before the scale is applied: 50 counts are drawn at (50 + 100) * 2 = 300,
  // not at 50 * 2 + 100 = 200. The pixel is then rounded to a whole number.
  EXPECT_EQ(y1, vb::CInt(curve.calcYPos((counts(indexAt(296)) + 100) * 2)));
  const auto lines = canvas.ofKind("line");
  // Other parts of the chart draw lines too, so the background line is looked for by both its ends
  // and not by its place in the list.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const chart::testing::Drawn& line) {
    return line.points[0].x == x1 && line.points[0].y == y1 && line.points[1].x == number(link.get(), "X2") &&
           line.points[1].y == number(link.get(), "Y2");
  }));
}

TEST_F(MarkTest, ShirleyCurveAndNibLieOnTheDrawnSpectrum) {
  putProperty(spectrum.get(), "YScale", Variant(2.0));
  putProperty(spectrum.get(), "YOffset", Variant(100.0));
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  auto link = markedArea(296, 284, 2);
  const auto canvas = drawn();
  const chart::Series& curve = seriesOf(spectrum.get());
  std::vector<chart::PointF> points;
  // X1 is a whole pixel while the curve's points are not rounded, hence the half pixel of
  // tolerance. Asking for more than two points leaves out plain two-point lines.
  for (const auto& item : canvas.ofKind("polyline"))
    if (item.points.size() > 2 && std::abs(item.points.front().x - number(link.get(), "X1")) <= 0.5)
      points = item.points;
  // The index rises as the energy falls, so the low end has the larger index, and the 1 counts
  // both ends in. Stopping here on a mismatch also keeps front() and back() below from being used
  // on an empty vector.
  ASSERT_EQ(points.size(), std::size_t(indexAt(284) - indexAt(296) + 1));
  // A one-point Shirley background starts and ends on the counts, as drawn.
  EXPECT_DOUBLE_EQ(points.front().y, curve.calcYPos((counts(indexAt(296)) + 100) * 2));
  EXPECT_DOUBLE_EQ(points.back().y, curve.calcYPos((counts(indexAt(284)) + 100) * 2));
  const double nibX = curve.calcXPos(number(link.get(), "NibX"));
  // The scaled height is cut to a whole count before it becomes a pixel: a NibY of 50.3 gives
  // 300.6 and is drawn at 300. The nib itself is a stroke from 10 pixels above that height to 10
  // below.
  const double nibY = curve.calcYPos(std::trunc((number(link.get(), "NibY") + 100) * 2));
  const auto lines = canvas.ofKind("line");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const chart::testing::Drawn& line) {
    return line.points[0].x == nibX && line.points[0].y == nibY - 10 && line.points[1].y == nibY + 10;
  }));
  EXPECT_GT(number(link.get(), "NibX"), 284);
  EXPECT_LT(number(link.get(), "NibX"), 296);
}

TEST_F(MarkTest, PaintingNeverChangesTheDocument) {
  auto link = markedArea(296, 284, 2);
  // Counted after the area is marked, so any later difference comes from painting alone.
  const long before = groupCount();
  for (int paint = 0; paint < 100; ++paint) {
    if (paint == 50) {
      // One point is no area: the library refuses it and the last curve stays in use.
      putProperty(link.get(), "SelectEnd", Variant(true));
      // With SelectEnd true this moves the high end from 296 to 290; the second move brings the
      // low end from 284 to the same point, leaving a range of one point.
      moveEnd(link.get(), 290, 0);
      putProperty(link.get(), "SelectEnd", Variant(false));
      moveEnd(link.get(), 290, 0);
    }
    const auto canvas = drawn();
    EXPECT_FALSE(canvas.ofKind("polyline").empty()) << paint;
    ASSERT_EQ(groupCount(), before) << paint;
  }
}

TEST_F(MarkTest, NibMovesOnlyInsideTheRange) {
  auto link = markedArea(296, 284, 2);
  // Drawn once first, so the nib position kept for comparison is that of a painted curve.
  drawn();
  const double nib = number(link.get(), "NibX");
  // 300 and 270 lie beyond the ends, and 296 is the high end itself, so the end point does not
  // count as inside.
  for (double outside : {300.0, 270.0, 296.0}) {
    Variant x(outside), y(0.0);
    callMethod(link.get(), "NewNibx", {Variant::byRef(&x), Variant::byRef(&y)});
    EXPECT_EQ(number(link.get(), "NibX"), nib) << outside;
  }
  Variant x(292.0), y(0.0);
  callMethod(link.get(), "NewNibx", {Variant::byRef(&x), Variant::byRef(&y)});
  // The tolerance leaves room for the nib to settle on a data point near 292. Reset, which clears
  // the ends, leaves the nib where it is.
  EXPECT_NEAR(number(link.get(), "NibX"), 292.0, 0.05);
  callMethod(link.get(), "Reset");
  EXPECT_NEAR(number(link.get(), "NibX"), 292.0, 0.05);
}

// Adds an end-mark set tied to an area with background type 0. The link and endMarks members are
// released before the base destructor runs, so the global reference cleared there is the last one
// the fixture holds on the set.
class EndMarkTest : public MarkTest {
 protected:
  EndMarkTest() : link(markedArea(296, 284, 0)), endMarks(com::make<EndMarkObject>()) {
    endMarks->setGSControl(Variant(objectOf(control(), "miGSControl").get()));
    endMarks->setCdoc(viewer.get());
    // The queried pointer is a temporary that lasts to the end of this statement; the link member
    // keeps the object itself alive for the test.
    endMarks->setMarkLink(com::ComPtr<IDispatch>(link).query<_Dlink>().get());
    globals().ActiveEndMark = static_cast<_EndMark*>(endMarks.get());
  }
  // Colours are whole numbers with red in the lowest byte, so 65535 is 255 + 255 * 256, yellow.
  bool add(long colour, bool measured) {
    return callMethod(endMarks.get(), "Add", {Variant(colour), Variant(measured)}).toBool();
  }
  bool remove(bool measured) { return callMethod(endMarks.get(), "Remove", {Variant(measured)}).toBool(); }

  com::ComPtr<IDispatch> link;
  com::ComPtr<EndMarkObject> endMarks;
};

// Where a mark from the bottom of the plot ends: on the curve, and 12 pixels up at the least
// where the curve runs along the bottom.
template <class Line>
double markTop(const Line& line, double curve) {
  // Pixel rows grow downwards, so the smaller value is the higher one. With the bottom at 400, a
  // curve at 300 gives 300, but a curve at 395 gives 388.
  return std::min(curve, line.points[0].y - 12);
}

// One row of the table: the adds in order, each with its colour and whether it is measured, and
// the marks standing afterwards.
struct EndMarkCase {
  const char* name;
  std::vector<std::pair<long, bool>> added;
  std::size_t count;
};

class EndMarkTable : public EndMarkTest, public ::testing::WithParamInterface<EndMarkCase> {};

// An add makes two marks, one for each end. Plain pairs pile up, so two plain adds leave 4, while
// a measured pair does not outlast the next add on the same area, of either kind, so the count
// stays at 2.
TEST_P(EndMarkTable, MeasuredMarksStandOnce) {
  for (auto [colour, measured] : GetParam().added) EXPECT_TRUE(add(colour, measured));
  EXPECT_EQ(endMarks->count(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Adds, EndMarkTable,
                         ::testing::Values(EndMarkCase{"MeasuredTwice", {{65535, true}, {65535, true}}, 2},
                                           EndMarkCase{"PlainTwice", {{0, false}, {0, false}}, 4},
                                           EndMarkCase{"PlainThenMeasured", {{0, false}, {65535, true}}, 4},
                                           EndMarkCase{"MeasuredThenPlain", {{65535, true}, {0, false}}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// One plain and one measured pair make four marks. Taking the measured pair leaves two and answers
// True; a second call finds none and answers False. Without an area Remove also answers False,
// keeps the marks and shows no message.
TEST_F(EndMarkTest, RemoveTakesTheMeasuredMarksAndSaysSo) {
  add(0, false);
  add(65535, true);
  EXPECT_TRUE(remove(true));
  EXPECT_EQ(endMarks->count(), 2u);
  EXPECT_FALSE(remove(true));
  EXPECT_EQ(endMarks->count(), 2u);
  endMarks->setMarkLink(nullptr);
  EXPECT_FALSE(remove(false));
  EXPECT_EQ(endMarks->count(), 2u);
  EXPECT_EQ(dialogs.transcript().size(), 0u);
}

// Unlike Remove, Add tells the user when there is no area: one message box, the answer False and
// no marks stored.
TEST_F(EndMarkTest, AddWithoutAnAreaSaysWhy) {
  endMarks->setMarkLink(nullptr);
  dialogs.expectMsgBox("", ui::vbOK);
  EXPECT_FALSE(add(0, false));
  EXPECT_EQ(dialogs.transcript().size(), 1u);
  EXPECT_EQ(endMarks->count(), 0u);
}

TEST_F(EndMarkTest, OnlyTheCurrentSpectrumsMarksAreDrawnInsteadOfTheArea) {
  add(65535, true);
  const auto lines = linesIn(65535);
  ASSERT_EQ(lines.size(), 2u * 2) << "drawn by the set and, with no background, by the area";
  const chart::Series& curve = seriesOf(spectrum.get());
  EXPECT_DOUBLE_EQ(lines[0].points[1].y, markTop(lines[0], curve.calcYPos(counts(indexAt(296)))));
  // Counts the items of all kinds, so hiding the area would be noticed even if it had been drawing
  // in another colour.
  const std::size_t withArea = drawn().items.size();
  putProperty(link.get(), "Visible", Variant(false));
  EXPECT_EQ(drawn().items.size(), withArea) << "the area draws nothing of its own";
  putProperty(link.get(), "Visible", Variant(true));
  // A mark belongs to the spectrum that was current when it was added. Making another one current
  // hides the marks without deleting them, so they come back with their spectrum.
  auto other = shown(twoPeaks(), 290);
  putProperty(control(), "CSpectrum", Variant(other.get()));
  EXPECT_TRUE(linesIn(65535).empty());
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  EXPECT_EQ(linesIn(65535).size(), 4u);
}

TEST_F(EndMarkTest, MarksStandOnAScaledAndLiftedCurve) {
  putProperty(spectrum.get(), "YScale", Variant(2.0));
  putProperty(spectrum.get(), "YOffset", Variant(100.0));
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  add(65535, true);
  const auto lines = linesIn(65535);
  ASSERT_EQ(lines.size(), 4u);
  const chart::Series& curve = seriesOf(spectrum.get());
  const long high = indexAt(296);
  // The first line belongs to the high end, and its second point is the top of the mark, which has
  // to follow the offset and then the scale.
  EXPECT_DOUBLE_EQ(lines[0].points[1].y, markTop(lines[0], curve.calcYPos((counts(high) + 100.0) * 2)));
}

TEST_F(EndMarkTest, AMarkOfAnUnboundSpectrumIsPassedOver) {
  // This dataset is created but not shown on the chart, so marks added while it is current have no
  // drawn curve to stand on.
  auto loose = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  putProperty(control(), "CSpectrum", Variant(loose.get()));
  add(255, true);
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  // The area gets new ends and its own spectrum again before the second add. The first pair is
  // still stored, giving a count of 4, and painting must go past it to reach the yellow pair.
  moveEnd(link.get(), 285, 0);
  putProperty(link.get(), "SelectEnd", Variant(true));
  moveEnd(link.get(), 295, 0);
  add(65535, true);
  EXPECT_EQ(endMarks->count(), 4u);
  EXPECT_EQ(linesIn(65535).size(), 4u);
}

TEST_F(MarkTest, ElementLineHeightsFollowTheirCrossSections) {
  auto marks = com::createObject<IDispatch>("VornViewer.DataMark");
  putProperty(marks.get(), "GSControl", Variant(objectOf(control(), "miGSControl").get()));
  putProperty(marks.get(), "cdoc", Variant(control()));
  for (auto [be, sens] : {std::pair{285.0, 1.0}, std::pair{290.0, 10.0}, std::pair{292.0, 50.0}}) {
    auto mark = com::createObject<IDispatch>("VornViewer.MarkDef");
    putProperty(mark.get(), "Be", Variant(be));
    putProperty(mark.get(), "sens", Variant(sens));
    callMethod(objectOf(marks.get(), "MarkCol").get(), "Add", {Variant(mark.get())});
  }
  const auto canvas = drawn();
  const chart::Axis& left = chart().leftAxis();
  const double bottom = left.calcPosValue(left.minimum());
  // The pixel of the axis minimum is the larger one, so this difference is the plot's height as a
  // positive number.
  const double height = bottom - left.calcPosValue(left.maximum());
  std::vector<chart::testing::Drawn> marksDrawn;
  // Keeps upright lines at one of the three energies that start on the plot's floor and go up.
  // Dotted lines are left out, and the marks stay in drawing order, which the pairing with sens
  // below relies on.
  for (const auto& item : canvas.ofKind("line"))
    for (double be : {285.0, 290.0, 292.0})
      if (item.points[0].x == chart().series(0).calcXPos(be) && item.points[1].x == item.points[0].x &&
          item.points[0].y == std::nearbyint(bottom) && item.points[1].y < item.points[0].y &&
          item.pen.style != chart::psDot)
        marksDrawn.push_back(item);
  ASSERT_EQ(marksDrawn.size(), 3u);
  // Each unit of sens is 2.8 percent of the plot's height. In a plot 500 pixels high, 1 gives 14
  // pixels, 10 gives 140 and 50 gives 700, which is past the top.
  for (auto [drawnMark, sens] :
       {std::pair{marksDrawn[0], 1.0}, std::pair{marksDrawn[1], 10.0}, std::pair{marksDrawn[2], 50.0}})
    EXPECT_EQ(drawnMark.points[1].y, std::nearbyint(bottom - sens * 0.028 * height)) << sens;
  // The tallest reaches past the plot, inside a clip to the axes.
  std::size_t clip = 0;
  // Finds the first mark's own item in the full drawing order, since the item just before it must
  // be the clip. The check for a position above zero keeps clip - 1 from wrapping round.
  while (clip < canvas.items.size() &&
         !(canvas.items[clip].kind == "line" && canvas.items[clip].points[0].x == marksDrawn[0].points[0].x &&
           canvas.items[clip].points[1].y == marksDrawn[0].points[1].y))
    ++clip;
  ASSERT_GT(clip, 0u);
  EXPECT_EQ(canvas.items[clip - 1].kind, "clip");
  EXPECT_EQ(canvas.items[clip - 1].rect, chart().chartRect());
}

}  // namespace
}  // namespace viewer::test
