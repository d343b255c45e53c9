/*
 * Checks how a spectrum dataset becomes a curve on the viewer's chart and how the two stay linked.
 * A dataset is added with AddSpecObj, HookupSpec gives it a binding, and setting Visible on that
 * binding puts a series on the chart. The binding's grapharray is the index of that series, or 0
 * while there is none; series 0 and 1 are placeholders, so the first spectrum gets index 2. New
 * counts reach a curve already shown through DataUpdate, or when it is hidden and shown again.
 * Drawing is checked on a recording canvas against the chart's own projection.
 */
#include <gtest/gtest.h>

#include "ViewCtlObject.h"
#include "ViewerTest.h"
#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"

namespace viewer::test {
namespace {

class BindingTest : public ViewerTest {
 protected:
  BindingTest() : viewer(makeViewer()) {}

  IDispatch* control() const { return viewer.get(); }
  // The cast reaches past the COM interface to the object behind it, so makeViewer() must return a
  // ViewCtlObject.
  chart::Chart& chart() { return static_cast<ViewCtlObject*>(viewer.get())->spectrumChart(); }

  // A shown spectrum from 100 eV in steps of 0.5 eV, bound through the spectrum list.
  com::ComPtr<IDispatch> shown(std::vector<LONG> counts, bool scanned) {
    // The counts and the energy scale are set before the binding shows the spectrum, so the first
    // drawing already has them. HookupSpec has to come before binding() is used, since it makes
    // the ObjectRef.
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", countsOf(counts));
    putProperty(spectrum.get(), "IsScanned", Variant(scanned));
    putProperty(spectrum.get(), "LowBe", Variant(100.0));
    putProperty(spectrum.get(), "DBe", Variant(0.5));
    callMethod(control(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
    callMethod(control(), "HookupSpec");
    putProperty(binding(spectrum.get()).get(), "Visible", Variant(true));
    return spectrum;
  }
  com::ComPtr<IDispatch> binding(IDispatch* spectrum) { return objectOf(spectrum, "ObjectRef"); }
  chart::Series& curve(IDispatch* spectrum) {
    const long index = getProperty(binding(spectrum).get(), "grapharray").toLong();
    // An index below 2 would be a placeholder or no series. The check doesn't stop the test, so a
    // hidden spectrum is reported here and the caller then gets a placeholder.
    EXPECT_GE(index, 2);
    return chart().series(static_cast<std::size_t>(index));
  }

  // The points of the line drawn in the curve's colour, the chart drawn on a recording canvas.
  std::vector<chart::PointF> drawnLine(const chart::Series& series) {
    chart::testing::RecordingCanvas canvas;
    chart().draw(canvas, {0, 0, 800, 600});
    std::vector<chart::PointF> points;
    // Lines are told apart by colour alone, and all polylines of that colour are joined in drawing
    // order. Another line in the same colour would add its points to the result.
    for (const auto& drawn : canvas.ofKind("polyline"))
      if (drawn.pen.colour == series.style->colour)
        points.insert(points.end(), drawn.points.begin(), drawn.points.end());
    return points;
  }
  // The line drawn through the points at these energies.
  void expectDrawnAt(const chart::Series& series, const std::vector<double>& xs) {
    const auto points = drawnLine(series);
    // The sizes must match before the loop, which indexes both lists. The height expected is the
    // series' own y, so this checks the drawing and not the counts; the tests compare yValues()
    // for that.
    ASSERT_EQ(points.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const chart::PointF expected = chart().project(chart().bottomAxis().calcPosValue(xs[i]),
                                                     chart().leftAxis().calcPosValue(series.y(i)), series.z());
      EXPECT_NEAR(points[i].x, expected.x, 1e-9) << i;
      EXPECT_NEAR(points[i].y, expected.y, 1e-9) << i;
    }
  }

  com::ComPtr<_ViewCtl> viewer;
};

// Counts are given in the dataset's order, while xs and ys follow rising energy. The last count
// belongs to LowBe, so {5, 6, 7} is expected as ys {7, 6, 5}.
struct CurveCase {
  const char* name;
  std::vector<LONG> counts;
  bool scanned;
  std::vector<double> xs;
  std::vector<double> ys;
};

class SpectrumCurve : public BindingTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(SpectrumCurve, RisingBindingEnergy) {
  auto spectrum = shown(GetParam().counts, GetParam().scanned);
  const chart::Series& series = curve(spectrum.get());
  EXPECT_EQ(series.xValues(), GetParam().xs);
  EXPECT_EQ(series.yValues(), GetParam().ys);
  expectDrawnAt(series, GetParam().xs);
}

// An unscanned spectrum gets one more point, repeating the last y. It lies on the next whole
// energy above LowBe plus count times step: three counts give 101.5 and so 102. Two counts give
// 101, which is whole already, and the point still goes on to 102.
INSTANTIATE_TEST_SUITE_P(Values, SpectrumCurve,
                         ::testing::Values(CurveCase{"Scanned", {5, 6, 7}, true, {100, 100.5, 101}, {7, 6, 5}},
                                           CurveCase{
                                               "Unscanned", {5, 6, 7}, false, {100, 100.5, 101, 102}, {7, 6, 5, 5}},
                                           CurveCase{"UnscannedOnWhole", {5, 6}, false, {100, 100.5, 102}, {6, 5, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Five counts reach 102.5, so the extra point is at 103. Going down to two counts must also drop
// the surplus points, leaving three, or the old tail would still be drawn.
TEST_F(BindingTest, RedrawFollowsGrownAndShrunkData) {
  auto spectrum = shown({1, 2, 3}, false);
  putProperty(spectrum.get(), "Data", countsOf({1, 2, 3, 4, 5}));
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  EXPECT_EQ(curve(spectrum.get()).yValues(), (std::vector<double>{5, 4, 3, 2, 1, 1}));
  EXPECT_EQ(curve(spectrum.get()).xValues(), (std::vector<double>{100, 100.5, 101, 101.5, 102, 103}));
  expectDrawnAt(curve(spectrum.get()), {100, 100.5, 101, 101.5, 102, 103});
  putProperty(spectrum.get(), "Data", countsOf({9, 8}));
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  EXPECT_EQ(curve(spectrum.get()).yValues(), (std::vector<double>{8, 9, 9}));
  expectDrawnAt(curve(spectrum.get()), {100, 100.5, 102});
}

TEST_F(BindingTest, HideAndShowMakeANewSeries) {
  auto spectrum = shown({1, 2}, true);
  auto drawing = binding(spectrum.get());
  // The name is copied because hiding removes the series it belongs to.
  const std::string first = curve(spectrum.get()).style->name;
  putProperty(drawing.get(), "Visible", Variant(false));
  EXPECT_EQ(getProperty(drawing.get(), "grapharray").toLong(), 0);
  EXPECT_EQ(chart().seriesCount(), 2u);
  // An update while hidden must not bring the curve back; the count stays at the two placeholders.
  callMethod(drawing.get(), "DataUpdate");
  EXPECT_EQ(chart().seriesCount(), 2u);
  putProperty(drawing.get(), "Visible", Variant(true));
  EXPECT_NE(curve(spectrum.get()).style->name, first);
  expectDrawnAt(curve(spectrum.get()), {100, 100.5});
  EXPECT_EQ(chart().seriesCount(), 3u);
}

// No colour was set before showing, so the curve picks one. It must then read the same from the
// series, the dataset's Properties and the binding.
TEST_F(BindingTest, MissingColourIsWrittenBack) {
  auto spectrum = shown({1, 2}, true);
  const Variant stored = getProperty(objectOf(spectrum.get(), "Properties").get(), "Item", {Variant("Color")});
  EXPECT_EQ(stored.toLong(), static_cast<long>(curve(spectrum.get()).style->colour));
  EXPECT_EQ(getProperty(binding(spectrum.get()).get(), "Color").toLong(), stored.toLong());
}

// The dataset is built by hand because shown() makes its own and binds it at once, and here the
// properties have to be there before the binding.
TEST_F(BindingTest, ColourAndLineStyleComeFromTheProperties) {
  auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  auto properties = objectOf(spectrum.get(), "Properties");
  callMethod(properties.get(), "Add", {Variant("Color"), Variant(0x00FF00)});
  callMethod(properties.get(), "Add", {Variant("LineStyle"), Variant(2)});
  callMethod(control(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
  callMethod(control(), "HookupSpec");
  putProperty(binding(spectrum.get()).get(), "Visible", Variant(true));
  EXPECT_EQ(curve(spectrum.get()).style->colour, 0x00FF00u);
  EXPECT_EQ(curve(spectrum.get()).style->pen.style, 2);
}

// The series is taken off through the chart, without telling the binding. It has to answer 0 then,
// not the index 2 it had.
TEST_F(BindingTest, SeriesRemovedElsewhereAnswersZero) {
  auto spectrum = shown({1, 2}, true);
  chart().removeSeries(2);
  EXPECT_EQ(getProperty(binding(spectrum.get()).get(), "grapharray").toLong(), 0);
}

TEST_F(BindingTest, SpectrumListAddsHiddenAndShowsOnRequest) {
  auto hidden = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  callMethod(control(), "AddSpecObj", {Variant(hidden.get()), Variant("Keep")});
  // Adding the same dataset again changes nothing: the count stays 1 and the first Persist value,
  // "Keep", is kept. A second HookupSpec likewise keeps the binding it finds.
  callMethod(control(), "AddSpecObj", {Variant(hidden.get()), Variant("Again")});
  auto doc = objectOf(control(), "cdoc");
  EXPECT_EQ(getProperty(objectOf(doc.get(), "Datasets").get(), "Count").toLong(), 1);
  EXPECT_EQ(getProperty(objectOf(hidden.get(), "Properties").get(), "Item", {Variant("Persist")}).toString(), "Keep");
  callMethod(control(), "HookupSpec");
  auto first = binding(hidden.get());
  ASSERT_TRUE(first);
  callMethod(control(), "HookupSpec");
  EXPECT_EQ(binding(hidden.get()), first);
  EXPECT_EQ(chart().seriesCount(), 2u);
  EXPECT_EQ(callMethod(control(), "GetSpectrumIndex", {Variant(hidden.get())}).toLong(), 1);

  // SpecNVisible counts datasets from 1, as GetSpectrumIndex does, while SetCurrentSpectrum below
  // counts from 0 and takes -1 for no current spectrum.
  callMethod(control(), "SpecNVisible", {Variant(short{1}), Variant(true)});
  EXPECT_EQ(chart().seriesCount(), 3u);
  EXPECT_FALSE(chart().series(0).style->active);
  const long index = getProperty(first.get(), "grapharray").toLong();
  EXPECT_EQ(objectOf(control(), "GetSpectrumFromGraphIdx", {Variant(index)}), hidden);
  for (long placeholder : {0L, 1L})
    EXPECT_FALSE(objectOf(control(), "GetSpectrumFromGraphIdx", {Variant(placeholder)})) << placeholder;

  callMethod(control(), "SetCurrentSpectrum", {Variant(short{0})});
  EXPECT_EQ(objectOf(control(), "CSpectrum"), hidden);
  // ScanVisible acts on the current spectrum, so its series leaves the chart. With no current
  // spectrum the property reads false.
  putProperty(control(), "ScanVisible", Variant(false));
  EXPECT_FALSE(getProperty(control(), "ScanVisible").toBool());
  EXPECT_EQ(chart().seriesCount(), 2u);
  callMethod(control(), "SetCurrentSpectrum", {Variant(short{-1})});
  EXPECT_FALSE(objectOf(control(), "CSpectrum"));
  EXPECT_FALSE(getProperty(control(), "ScanVisible").toBool());
}

// Adding a spectrum redraws no spectrum bound before it; one whose Visible changed since is
// shown or hidden again, from its counts of now.
TEST_F(BindingTest, AHookupRedrawsOnlyNewSpectraAndThoseWhoseVisibleChanged) {
  auto first = shown({1, 2, 3}, true);
  // No DataUpdate follows, so the curve keeps its old counts. Since counts run against energy,
  // y(2) is the first of them: 1 if left alone, 7 if drawn again.
  putProperty(first.get(), "Data", countsOf({7, 8, 9}));
  auto second = shown({4, 5, 6}, true);
  EXPECT_EQ(curve(first.get()).y(2), 1) << "not drawn again";
  EXPECT_EQ(curve(second.get()).y(2), 4);
  // Visible is set on the dataset here and not on its binding, so the change takes effect at the
  // next HookupSpec.
  putProperty(first.get(), "Visible", Variant(false));
  callMethod(control(), "HookupSpec");
  EXPECT_EQ(getProperty(binding(first.get()).get(), "grapharray").toLong(), 0) << "hidden";
  putProperty(first.get(), "Visible", Variant(true));
  callMethod(control(), "HookupSpec");
  EXPECT_EQ(curve(first.get()).y(2), 7) << "shown again from its counts";
  EXPECT_EQ(curve(second.get()).y(2), 4);
}

// Without HookupSpec there is no binding and no series to show. The request must still be kept in
// the dataset's Visible, and placeholder 0 must stay inactive.
TEST_F(BindingTest, UnboundDatasetLeavesThePlaceholdersAlone) {
  auto unbound = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  callMethod(control(), "AddSpecObj", {Variant(unbound.get()), Variant("P")});
  callMethod(control(), "SpecNVisible", {Variant(short{1}), Variant(true)});
  EXPECT_FALSE(chart().series(0).style->active);
  EXPECT_TRUE(getProperty(unbound.get(), "Visible").toBool());
}

// The test takes its own references before Clear, so it can look at the objects afterwards. The
// binding must have dropped both its spectrum and its document.
TEST_F(BindingTest, ReleaseFreesTheDocumentAndItsSpectra) {
  auto spectrum = shown({1, 2, 3}, true);
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  auto doc = objectOf(control(), "cdoc");
  auto drawing = binding(spectrum.get());
  callMethod(control(), "Clear");
  EXPECT_FALSE(getProperty(drawing.get(), "Spec").pdispVal);
  EXPECT_FALSE(getProperty(drawing.get(), "cdoc").pdispVal);
  EXPECT_EQ(getProperty(drawing.get(), "grapharray").toLong(), 0);
  ASSERT_EQ(chart().seriesCount(), 2u);
  // Only the test holds the document and the spectrum now.
  doc->AddRef();
  // Release returns the references left, so the pair reads the count without changing it. A result
  // above 1 would mean something still holds the object after Clear.
  EXPECT_EQ(doc->Release(), 1u);
  drawing.reset();
  spectrum->AddRef();
  EXPECT_EQ(spectrum->Release(), 1u);
}

}  // namespace
}  // namespace viewer::test
