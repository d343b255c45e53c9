/*
 * Draws annotations of a spectrum on a chart and compares the recorded text, lines, fonts and
 * colours with the properties that were set. A test changes the annotation, or the drawing object
 * bound to it, through Automation by name, then draws on a recording canvas and searches the items
 * for the label's text. The pixel members of the drawing object, such as SDX and height, follow a
 * draw or a Recalc, so they are read after one. Other tests go the opposite way, from a pixel back
 * to energy and intensity with NewXY. The last group drives the modal properties dialog and checks
 * what it writes back.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "CompositionTableDouble.h"
#include "OverlayTest.h"
#include "TextPropForm.h"
#include "ViewerPeers.h"
#include "ViewerPrivate.h"
#include "chart/QtCanvas.h"

namespace viewer::test {
namespace {

// A script's 16-bit and Boolean variables, passed by reference.
Variant refTo(SHORT* value) {
  // Carries only the address, so the caller's variable has to outlive the call.
  VARIANT ref;
  ref.vt = VT_BYREF | VT_I2;
  ref.piVal = value;
  return Variant(ref);
}

// Has a name of its own because VARIANT_BOOL is a 16-bit integer in COM, just like SHORT: an
// overload could not tell them apart, and the type tag has to differ.
Variant refToFlag(VARIANT_BOOL* value) {
  VARIANT ref;
  ref.vt = VT_BYREF | VT_BOOL;
  ref.pboolVal = value;
  return Variant(ref);
}

class GtextTest : public OverlayTest {
 protected:
  GtextTest() : spectrum(shown(twoPeaks())) {}

  // The drawing object behind an annotation. It holds the pixel positions and the element data,
  // while the annotation itself holds caption, font and energies.
  com::ComPtr<IDispatch> text(IDispatch* annotation) { return binding(annotation); }
  double member(IDispatch* annotation, const char* name) {
    return getProperty(text(annotation).get(), name).toDouble();
  }
  // The drawn text of that content.
  static std::optional<chart::testing::Drawn> textItem(const chart::testing::RecordingCanvas& canvas,
                                                       const std::string& content) {
    // Gives the first text with exactly this content, so two labels with the same caption cannot
    // be told apart. An empty result means the text was not drawn.
    for (const auto& item : canvas.ofKind("text"))
      if (item.text == content) return item;
    return std::nullopt;
  }
  // Each step in the drawing order is 14 deep and labels lie 8 into their spectrum's slice: order
  // 0 gives 8, order 1 gives 22.
  double labelDepth() { return 14.0 * seriesOf(spectrum.get()).zOrder() + 8; }

  com::ComPtr<IDispatch> spectrum;
};

struct PlacementCase {
  const char* name;
  long angle;
  long alignment;
  // Text start relative to the label point, in label heights and widths.
  double heights;
  // At most one of the two factors is set in a row: upright text is shifted sideways by its
  // height, level text by its width.
  double widths;
  // Only the sign counts: positive starts the text one pixel below the label point, otherwise it
  // starts one label height above.
  double down;
  // The angle the canvas receives, which is turned against the annotation's own: 0 is drawn at 90
  // and 90 is drawn at 0.
  double turn;
};

class LabelPlacement : public GtextTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(LabelPlacement, FollowsAngleAndAlignment) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  putProperty(annotation.get(), "Angle", Variant(GetParam().angle));
  putProperty(annotation.get(), "Alignment", Variant(GetParam().alignment));
  // Drawn before the members are read, so that they hold the positions of this angle and
  // alignment.
  const auto canvas = drawn();
  const auto item = textItem(canvas, "C 1s");
  ASSERT_TRUE(item);
  const double height = member(annotation.get(), "height"), width = member(annotation.get(), "width");
  // Fixes the sizes the factors multiply. Centred upright text starts 0.5 * 12 = 6 pixels left of
  // the label point, centred level text 0.5 * 24 = 12.
  EXPECT_EQ(height, 12);
  EXPECT_EQ(width, 24);
  const double x = member(annotation.get(), "SDX") + GetParam().heights * height + GetParam().widths * width;
  const double y = member(annotation.get(), "SDY") + (GetParam().down > 0 ? 1 : -height);
  // The start is rounded to whole pixels before it is projected, with halves going to the even
  // neighbour, so 100.5 becomes 100. Projecting first would give other points.
  const chart::PointF expected = chart().project(std::nearbyint(x), std::nearbyint(y), labelDepth());
  EXPECT_DOUBLE_EQ(item->points[0].x, expected.x);
  EXPECT_DOUBLE_EQ(item->points[0].y, expected.y);
  EXPECT_EQ(item->angle, GetParam().turn);
}

// The alignments are 0 left, 1 right and 2 centre. Left moves the start back by a full extent,
// right by none and centre by half.
INSTANTIATE_TEST_SUITE_P(Table, LabelPlacement,
                         ::testing::Values(PlacementCase{"UpLeft", 0, 0, -1, 0, 1, 90},
                                           PlacementCase{"UpRight", 0, 1, 0, 0, 1, 90},
                                           PlacementCase{"UpCentre", 0, 2, -0.5, 0, 1, 90},
                                           PlacementCase{"NormalLeft", 90, 0, 0, -1, -1, 0},
                                           PlacementCase{"NormalRight", 90, 1, 0, 0, -1, 0},
                                           PlacementCase{"NormalCentre", 90, 2, 0, -0.5, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GtextTest, LeaderLineRunsFromTheAnchorAtTheSpectrumsDepth) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  const auto canvas = drawn();
  const chart::PointF from =
      chart().project(member(annotation.get(), "SX"), member(annotation.get(), "SY"), labelDepth());
  const chart::PointF to =
      chart().project(member(annotation.get(), "SDX"), member(annotation.get(), "SDY"), labelDepth());
  // The anchor comes from the energy 289 and the intensity 1500. It is compared in single
  // precision, unlike the end points below.
  EXPECT_FLOAT_EQ(member(annotation.get(), "SX"), seriesOf(spectrum.get()).calcXPos(289));
  EXPECT_FLOAT_EQ(member(annotation.get(), "SY"), seriesOf(spectrum.get()).calcYPos(1500));
  const auto lines = canvas.ofKind("line");
  // Other parts of the chart may be drawn with lines too, so it is enough that one of them has
  // exactly these two ends.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const chart::testing::Drawn& line) {
    return line.points[0].x == from.x && line.points[0].y == from.y && line.points[1].x == to.x &&
           line.points[1].y == to.y;
  }));
  EXPECT_NE(labelDepth(), 14);
}

// Labels of two peaks a few tenths of an eV apart, both set high: each stands inside the plot and
// apart from the other.
TEST_F(GtextTest, NeighbouringLabelsStandApartAndInsideThePlot) {
  // The two label points are 0.2 eV apart at the same height, too close for both texts to stay
  // where they were set.
  auto first = label(spectrum.get(), 288.8, 3000, 288.8, 3150, "C 1s");
  auto second = label(spectrum.get(), 289.0, 2900, 289.0, 3150, "284.81 eV");
  auto canvas = drawn();
  const chart::RectF plot = chart().chartRect();
  std::vector<chart::RectF> boxes;
  for (const char* content : {"C 1s", "284.81 eV"}) {
    const auto item = textItem(canvas, content);
    ASSERT_TRUE(item) << content;
    // The box below is only right for upright text, hence an assertion.
    ASSERT_EQ(item->angle, 90);
    // Measured as level text. Once turned, its width becomes the height of the box and its height
    // becomes the width.
    const chart::SizeF extent = canvas.textExtent(content);
    // Turned upwards: the text runs up from its start.
    const chart::RectF box{item->points[0].x, item->points[0].y - extent.width, item->points[0].x + extent.height,
                           item->points[0].y};
    EXPECT_TRUE(box.left >= plot.left && box.top >= plot.top && box.right <= plot.right && box.bottom <= plot.bottom)
        << content << " is cut by the plot's edge";
    boxes.push_back(box);
  }
  // Either label may be the left one, but there must be a gap between them; touching edges do not
  // pass.
  EXPECT_TRUE(boxes[0].right < boxes[1].left || boxes[1].right < boxes[0].left)
      << "the labels stand side by side, not over or on top of each other";
}

struct EnergyCase {
  const char* name;
  double be;
  double xShift;
  double beShift;
  const char* shown;
};

class EnergyText : public GtextTest, public ::testing::WithParamInterface<EnergyCase> {};

// The label is made without a caption, so it shows the energy with both shifts added: 284.567 +
// 0.2 + 0.1 = 284.867, drawn as "284.87 eV".
TEST_P(EnergyText, ShowsTheShiftedEnergy) {
  putProperty(spectrum.get(), "XShift", Variant(GetParam().xShift));
  putProperty(spectrum.get(), "BEShift", Variant(GetParam().beShift));
  label(spectrum.get(), GetParam().be, 1500, 292, 3000);
  EXPECT_TRUE(textItem(drawn(), GetParam().shown));
}

// The text has at most two decimals. Trailing zeros go but the point stays, as in "285. eV", and a
// leading zero is left out, as in ".5 eV".
INSTANTIATE_TEST_SUITE_P(Energies, EnergyText,
                         ::testing::Values(EnergyCase{"Shifted", 284.567, 0.2, 0.1, "284.87 eV"},
                                           EnergyCase{"Whole", 285, 0, 0, "285. eV"},
                                           EnergyCase{"WholeAfterShift", 283.5, 0, 0.5, "284. eV"},
                                           EnergyCase{"BelowOne", 0.5, 0, 0, ".5 eV"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A label at 289 eV with the element window `low` to `high`. Colours are written blue, green, red,
// so 0x0000FF is red.
struct ColourCase {
  const char* name;
  short parenttype;
  const char* atomid;
  double low;
  double high;
  chart::Colour colour;
};

class ElementWindowColour : public GtextTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ElementWindowColour, RedOnlyOutsideTheWindowOfAPeakLabel) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  // Colour 2 is drawn as 0x008000, the label's normal colour, from which the warning red can be
  // told.
  putProperty(annotation.get(), "Color", Variant(2L));
  putProperty(text(annotation.get()).get(), "parenttype", Variant(GetParam().parenttype));
  putProperty(text(annotation.get()).get(), "atomid", Variant(GetParam().atomid));
  putProperty(text(annotation.get()).get(), "AtomLowbe", Variant(GetParam().low));
  putProperty(text(annotation.get()).get(), "AtomHighBe", Variant(GetParam().high));
  const auto item = textItem(drawn(), "C 1s");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->font.colour, GetParam().colour);
}

// 289 lies outside 290 to 295 and inside 288 to 290, and a window of 289 to 289 still holds it, so
// the limits count as inside. The last two rows keep the window that gave red and change only
// parenttype or atomid, which is enough to keep the normal colour.
INSTANTIATE_TEST_SUITE_P(Windows, ElementWindowColour,
                         ::testing::Values(ColourCase{"PeakOutside", 2, "6:284.6", 290, 295, 0x0000FF},
                                           ColourCase{"PeakInside", 2, "6:284.6", 288, 290, 0x008000},
                                           ColourCase{"PeakOnTheEdge", 2, "6:284.6", 289, 289, 0x008000},
                                           ColourCase{"DatasetOutside", 1, "6:284.6", 290, 295, 0x008000},
                                           ColourCase{"NoElement", 2, "", 290, 295, 0x008000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GtextTest, FontFollowsTheAnnotation) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  putProperty(annotation.get(), "FontSize", Variant(14L));
  putProperty(annotation.get(), "FontName", Variant("Verdana"));
  // Attribute 1 stands for bold alone.
  putProperty(annotation.get(), "Attribute", Variant(1L));
  const auto item = textItem(drawn(), "C 1s");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->font.size, 14);
  EXPECT_EQ(item->font.name, "Verdana");
  EXPECT_TRUE(item->font.bold);
  EXPECT_FALSE(item->font.italic);
  // The measured height is one and a half times the font size: 14 gives 21.
  EXPECT_EQ(member(annotation.get(), "height"), 21);
}

TEST_F(GtextTest, HiddenLabelsAndUnboundSpectraDrawNothing) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  putProperty(annotation.get(), "Visible", Variant(false));
  EXPECT_FALSE(textItem(drawn(), "C 1s"));
  putProperty(annotation.get(), "Visible", Variant(true));
  putProperty(spectrum.get(), "Visible", Variant(false));
  EXPECT_FALSE(textItem(drawn(), "C 1s"));
  putProperty(spectrum.get(), "Visible", Variant(true));
  // Shows that the label is back after both flags were restored, so its absence below is due to
  // the missing GSControl alone.
  EXPECT_TRUE(textItem(drawn(), "C 1s"));
  putProperty(text(annotation.get()).get(), "GSControl", Variant(static_cast<IDispatch*>(nullptr)));
  EXPECT_FALSE(textItem(drawn(), "C 1s"));
}

TEST_F(GtextTest, UprightLabelInksAVerticalBox) {
  auto annotation = label(spectrum.get(), 292, 3000, 292, 3000, "Carbon one s");
  QImage blank(800, 600, QImage::Format_RGB32);
  const auto paint = [&] {
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    chart::QtCanvas canvas(painter);
    chart().draw(canvas, {0, 0, 800, 600});
    return image;
  };
  for (long angle : {0L, 90L}) {
    putProperty(annotation.get(), "Angle", Variant(angle));
    // The same chart is painted without and with the label, so the pixels that differ are the
    // label's ink, including its leader line if there is any.
    putProperty(annotation.get(), "Visible", Variant(false));
    const QImage without = paint();
    putProperty(annotation.get(), "Visible", Variant(true));
    const QImage with = paint();
    // Starts empty and grows by each differing pixel into the bounding box of the ink.
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << angle;
    // The caption is far longer than high, so a factor of two separates upright from level text
    // whatever the font.
    if (angle == 0)
      EXPECT_GT(ink.height(), 2 * ink.width());
    else
      EXPECT_GT(ink.width(), 2 * ink.height());
  }
}

TEST_F(GtextTest, NewXYWritesBackRoundedHalvesToEven) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  drawn();
  chart::Axis& left = chart().leftAxis();
  const double span = left.iEndPos() - left.iStartPos();
  // Gives the axis half as many units as it has pixels. One pixel is then half a unit, and exact
  // halves, which the rounding check needs, occur at all.
  left.setMinMax(0, span / 2);
  drawn();
  // An even whole part must round down and an odd one up: 100.5 gives 100, 101.5 gives 102.
  for (int parity : {0, 1}) {
    // Walks along the axis to a pixel whose value ends in .5 and whose whole part has the wanted
    // parity. At half a unit per pixel every second pixel is such a half.
    short pixel = static_cast<short>(left.iStartPos()) + 1;
    while (std::fmod(left.calcPosPoint(pixel), 1.0) != 0.5 ||
           static_cast<long>(std::floor(left.calcPosPoint(pixel))) % 2 != parity)
      ++pixel;
    const double value = left.calcPosPoint(pixel);
    short x = 300, y = pixel;
    // False moves the anchor, which writes YCoord and BeCoord; true, further down, moves the label
    // point, which writes XOffset.
    VARIANT_BOOL anchor = VARIANT_FALSE;
    EXPECT_TRUE(callMethod(text(annotation.get()).get(), "NewXY", {refTo(&x), refTo(&y), refToFlag(&anchor)}).toBool());
    EXPECT_EQ(getProperty(annotation.get(), "YCoord").toLong(), parity == 0 ? std::floor(value) : std::ceil(value));
    EXPECT_NEAR(getProperty(annotation.get(), "BeCoord").toDouble(), chart().bottomAxis().calcPosPoint(300), 1e-9);
  }
  VARIANT_BOOL labelPoint = VARIANT_TRUE;
  short x = 310, y = 200;
  putProperty(spectrum.get(), "BEShift", Variant(0.5));
  callMethod(text(annotation.get()).get(), "NewXY", {refTo(&x), refTo(&y), refToFlag(&labelPoint)});
  // The spectrum's shift is taken off before storing, so the offset is an unshifted energy and the
  // label stays under the pointer when the shift is added again in drawing.
  EXPECT_NEAR(getProperty(annotation.get(), "XOffset").toDouble(), chart().bottomAxis().calcPosPoint(310) - 0.5, 1e-9);
  EXPECT_EQ(member(annotation.get(), "SDX"), 310);
}

TEST_F(GtextTest, RecalcByNamePlacesAndMeasures) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  drawn();
  putProperty(annotation.get(), "XOffset", Variant(291.0));
  putProperty(annotation.get(), "FontSize", Variant(20L));
  // Still the height of the last measurement, as the new font size only takes effect with Recalc.
  const double before = member(annotation.get(), "height");
  callMethod(text(annotation.get()).get(), "Recalc");
  EXPECT_FLOAT_EQ(member(annotation.get(), "SDX"), seriesOf(spectrum.get()).calcXPos(291));
  EXPECT_GT(member(annotation.get(), "height"), before);
}

TEST_F(GtextTest, NewXYWithoutADatasetMovesOnlyThePixels) {
  auto annotation = label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
  auto drawing = text(annotation.get());
  // Without its spectrum the drawing object cannot turn pixels into energies.
  putProperty(drawing.get(), "Spec", Variant(static_cast<IDispatch*>(nullptr)));
  short x = 100, y = 120;
  VARIANT_BOOL anchor = VARIANT_FALSE;
  // The call fails only after the pixels were taken over: SX is already 100, while the annotation
  // keeps its 289 eV.
  EXPECT_THROW(callMethod(drawing.get(), "NewXY", {refTo(&x), refTo(&y), refToFlag(&anchor)}), com::ComError);
  EXPECT_EQ(member(annotation.get(), "SX"), 100);
  EXPECT_EQ(getProperty(annotation.get(), "BeCoord").toDouble(), 289);
  // With no annotation to write to, the same call answers false instead of throwing.
  putProperty(drawing.get(), "ParentAnnot", Variant(static_cast<IDispatch*>(nullptr)));
  EXPECT_FALSE(callMethod(drawing.get(), "NewXY", {refTo(&x), refTo(&y), refToFlag(&anchor)}).toBool());
}

TEST_F(GtextTest, CreateAnnotationGivesTheDefaults) {
  auto peak =
      callMethod(spectrum.get(), "AddAreaPeak", {indexAt(284), indexAt(284), indexAt(296), LONG{1}, LONG{2}, false});
  // Stored on the peak before the annotation is created, since the drawing object's atomid is
  // expected to come from its owner.
  callMethod(objectOf(peak.pdispVal, "Properties").get(), "Add", {Variant("AtomID"), Variant("6:284.6")});
  const Variant owner(peak.pdispVal);
  // The intensities 2.5 and 3.5 become whole numbers with halves going to even: 2 and 4.
  auto annotation =
      CreateAnnotation(nullptr, owner, 2, object().sharedSpectrumChart(), {289, 2.5, 292, 3.5}, viewer.get());
  auto annotationObject = annotation.query<IDispatch>();
  EXPECT_EQ(getProperty(annotationObject.get(), "YCoord").toLong(), 2);
  EXPECT_EQ(getProperty(annotationObject.get(), "YOffset").toLong(), 4);
  EXPECT_EQ(getProperty(annotationObject.get(), "FontName").toString(), "Arial");
  EXPECT_EQ(getProperty(annotationObject.get(), "FontSize").toLong(), 8);
  EXPECT_EQ(getProperty(annotationObject.get(), "Alignment").toLong(), 2);
  EXPECT_EQ(getProperty(annotationObject.get(), "Caption").toString(), "");
  auto drawing = text(annotationObject.get());
  EXPECT_EQ(getProperty(drawing.get(), "atomid").toString(), "6:284.6");
  EXPECT_FALSE(getProperty(drawing.get(), "evtrack").toBool());
  EXPECT_EQ(getProperty(drawing.get(), "parenttype").toLong(), 2);
  // Creating an annotation does not add it to its owner's collection; that is left to the caller.
  EXPECT_EQ(getProperty(objectOf(peak.pdispVal, "Annotations").get(), "Count").toLong(), 0);
  // The annotation belongs to no collection, so the test itself undoes the link from the drawing
  // object.
  putProperty(drawing.get(), "ParentAnnot", Variant(static_cast<IDispatch*>(nullptr)));
}

class TextPropertiesTest : public GtextTest {
 protected:
  TextPropertiesTest() : annotation(label(spectrum.get(), 289, 1500, 292, 3000, "C 1s")) {
    chart().setRepaintRequest([this] { ++repaints; });
  }
  // The chart belongs to the base class and outlives this part of the object, so the callback that
  // counts into `repaints` has to go first.
  ~TextPropertiesTest() override { chart().setRepaintRequest(nullptr); }
  // Opens the properties dialog and lets `drive` operate it. The handler is registered first
  // because the dialog is modal and runs inside the Properties call; once open() returns, it has
  // been closed.
  void open(std::function<void(TextPropForm&)> drive) {
    // Casting to a reference throws if another form appears, so a wrong dialog cannot pass
    // unnoticed.
    dialogs.expectForm("frmTextProp", [drive](ui::ModalDialog& shown) { drive(dynamic_cast<TextPropForm&>(shown)); });
    // Counts only the repaints caused by this dialog.
    repaints = 0;
    callMethod(text(annotation.get()).get(), "Properties");
  }

  com::ComPtr<IDispatch> annotation;
  CompositionTableDouble table;
  int repaints = 0;
};

TEST_F(TextPropertiesTest, AngleNamesMapBothWays) {
  open([](TextPropForm& form) {
    EXPECT_EQ(form.windowTitle(), "Change Annotation Properties");
    // The design's width, wider where the machine's font needs it for the captions.
    EXPECT_GE(form.width(), 3810);
    EXPECT_LT(form.width(), 3810 * 3 / 2);
    // Angle 0 is shown as "Up" and 90 as "Normal".
    EXPECT_EQ(form.angleBox().currentText(), "Up");
    form.angleBox().setCurrentText("Normal");
    form.captionBox().clear();
    QTest::keyClicks(&form.captionBox(), "Carbon");
    QTest::mouseClick(&form.doneButton(), Qt::LeftButton);
  });
  EXPECT_EQ(getProperty(annotation.get(), "Angle").toLong(), 90);
  EXPECT_EQ(getProperty(annotation.get(), "Caption").toString(), "Carbon");
  // One Done gives exactly one redraw of the composition table, while the chart may ask for
  // several repaints.
  EXPECT_EQ(table.redraws, 1);
  EXPECT_GE(repaints, 1);
  EXPECT_EQ(chart().interaction->panning, chart::pmBoth);
  // The second opening tests the way from the stored 90 back to its name, and then from "Up" back
  // to 0.
  open([](TextPropForm& form) {
    EXPECT_EQ(form.angleBox().currentText(), "Normal");
    form.angleBox().setCurrentText("Up");
    QTest::mouseClick(&form.doneButton(), Qt::LeftButton);
  });
  EXPECT_EQ(getProperty(annotation.get(), "Angle").toLong(), 0);
  EXPECT_TRUE(textItem(drawn(), "Carbon"));
}

struct DialogColourCase {
  long index;
  const char* name;
};

class DialogColour : public TextPropertiesTest, public ::testing::WithParamInterface<DialogColourCase> {};

// Done writes the colour even if nobody touched the box, so an index has to survive the way into
// the box and out again.
TEST_P(DialogColour, DoneWithoutAChangeKeepsTheColour) {
  putProperty(annotation.get(), "Color", Variant(GetParam().index));
  open([](TextPropForm& form) {
    EXPECT_EQ(form.colourBox().currentText().toStdString(), GetParam().name);
    QTest::mouseClick(&form.doneButton(), Qt::LeftButton);
  });
  EXPECT_EQ(getProperty(annotation.get(), "Color").toLong(), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Palette, DialogColour,
                         ::testing::Values(DialogColourCase{0, "Black"}, DialogColourCase{6, "Brown"},
                                           DialogColourCase{7, ""}, DialogColourCase{8, "Gray"},
                                           DialogColourCase{14, "Yellow"}, DialogColourCase{15, "White"}),
                         [](const auto& info) { return "Index" + std::to_string(info.param.index); });

TEST_F(TextPropertiesTest, ChosenNamesBecomeTheValues) {
  open([](TextPropForm& form) {
    form.colourBox().setCurrentText("Light Red");
    form.alignmentBox().setCurrentText("Right");
    form.effectsBox().setCurrentText("Under Line");
    form.fontBox().setCurrentText("Tahoma");
    // A size is stored as a whole number: 11.5 becomes 12.
    form.pitchBox().setText("11.5");
    QTest::mouseClick(&form.doneButton(), Qt::LeftButton);
  });
  EXPECT_EQ(getProperty(annotation.get(), "Color").toLong(), 12);
  EXPECT_EQ(getProperty(annotation.get(), "Alignment").toLong(), 1);
  EXPECT_EQ(getProperty(annotation.get(), "Attribute").toLong(), 4);
  EXPECT_EQ(getProperty(annotation.get(), "FontName").toString(), "Tahoma");
  EXPECT_EQ(getProperty(annotation.get(), "FontSize").toLong(), 12);
  open([](TextPropForm& form) {
    // Text that is no number leaves the size at the 12 stored before.
    form.pitchBox().setText("big");
    QTest::mouseClick(&form.doneButton(), Qt::LeftButton);
  });
  EXPECT_EQ(getProperty(annotation.get(), "FontSize").toLong(), 12);
}

TEST_F(TextPropertiesTest, DeleteTakesTheLabelAwayAtTheNextRepaint) {
  // Fetched while the annotation is still attached, so that the drawing object can be examined
  // after the deletion.
  auto drawing = text(annotation.get());
  open([](TextPropForm& form) { QTest::mouseClick(&form.deleteButton(), Qt::LeftButton); });
  EXPECT_EQ(getProperty(objectOf(spectrum.get(), "Annotations").get(), "Count").toLong(), 0);
  // Deleting also unties the drawing object from the chart; without GSControl it draws nothing.
  EXPECT_FALSE(getProperty(drawing.get(), "GSControl").pdispVal);
  EXPECT_FALSE(textItem(drawn(), "C 1s"));
  EXPECT_EQ(table.redraws, 1);
  EXPECT_GE(repaints, 1);
}

}  // namespace
}  // namespace viewer::test
