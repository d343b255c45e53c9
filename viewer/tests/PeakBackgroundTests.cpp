/*
 * Checks how a composition group's background, its composite curve and its peaks become series on
 * the spectrum's chart, and how those series follow scaling, hiding and rebinding. Most tests show
 * a spectrum, have the library fit or measure a group on it, and bind the group and its peaks.
 * They then find each series through the index its binding holds, where 0 means that none is
 * drawn. Expected values are worked out from the group's and peaks' own arrays, which stay free of
 * the spectrum's offset, scale and shift. The last part drives the series wrapper directly.
 */
#include <gtest/gtest.h>

#include "OverlaySeries.h"
#include "chart/Automation.h"
#include "OverlayTest.h"

namespace viewer::test {
namespace {

class PeakBackgroundTest : public OverlayTest {
 protected:
  // The counts a group array shows on a spectrum drawn with that offset and scale.
  static std::vector<double> drawnAs(std::vector<double> counts, double offset, double scale) {
    // The offset comes before the scale and the cut to whole counts comes last: 150.7 with offset
    // 100 and scale 2 gives 501.4, drawn as 501. Scaling first would give 401.
    for (double& y : counts) y = std::trunc((y + offset) * scale);
    return counts;
  }
  // Adds point by point over the length of the first array, so the second must be at least as
  // long.
  static std::vector<double> plus(std::vector<double> a, const std::vector<double>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    return a;
  }
};

TEST_F(PeakBackgroundTest, FittedGroupIsDrawnOnTheSpectrumAsDrawn) {
  auto spectrum = shown(twoPeaks());
  // Set before the fit, so the test also shows that the group's arrays hold plain counts and
  // energies, with the display settings applied only on drawing.
  putProperty(spectrum.get(), "YScale", Variant(2.0));
  putProperty(spectrum.get(), "YOffset", Variant(100.0));
  putProperty(spectrum.get(), "XShift", Variant(0.2));
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());

  EXPECT_TRUE(getProperty(binding(group.get()).get(), "composit").toBool());
  const auto background = numbers(getProperty(group.get(), "BackgroundYValues"));
  std::vector<double> energies = numbers(getProperty(group.get(), "BackgroundXValues"));
  // The shift is added to the energies as it is, without rounding; the comparison below is exact.
  for (double& x : energies) x += 0.2;
  EXPECT_EQ(seriesOf(group.get()).yValues(), drawnAs(background, 100, 2));
  EXPECT_EQ(seriesOf(group.get()).xValues(), energies);
  EXPECT_EQ(seriesOf(group.get(), "graphtarray").yValues(),
            drawnAs(numbers(getProperty(group.get(), "CompositeArray")), 100, 2));
  for (const auto& peak : peaksOf(group.get())) {
    const auto envelope = numbers(getProperty(peak.get(), "EnvelopeArray"));
    // An envelope holds the peak alone. The background is added first and the sum is then scaled
    // and cut, since cutting the two parts separately could lose a count.
    EXPECT_EQ(seriesOf(peak.get()).yValues(), drawnAs(plus(envelope, background), 100, 2));
    EXPECT_EQ(seriesOf(peak.get()).style->colour, static_cast<chart::Colour>(globals().lineColours.peak));
  }
  // The ends of a one-point Shirley background are the spectrum's own counts: in pixels
  // both curves meet there.
  const chart::Series& curve = seriesOf(spectrum.get());
  const chart::Series& line = seriesOf(group.get());
  for (std::size_t end : {std::size_t{0}, line.count() - 1}) {
    const double x = line.x(end);
    // Looks up the spectrum's point at the same energy. The tolerance is far below the 0.1 eV
    // step, and the loop relies on each end of the background being one of the spectrum's own
    // points.
    std::size_t at = 0;
    while (std::abs(curve.x(at) - x) > 1e-6) ++at;
    EXPECT_DOUBLE_EQ(line.calcYPos(line.y(end)), curve.calcYPos(curve.y(at))) << end;
  }
  // Two series that the chart has besides these, the spectrum, the group's background and
  // composite, and two peaks: 7.
  EXPECT_EQ(chart().seriesCount(), 2u + 1 + 2 + 2);
}

TEST_F(PeakBackgroundTest, LaterUpdatesRewriteInPlaceWithTheScale) {
  auto spectrum = shown(twoPeaks());
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  // Name and index are noted before the update; finding both unchanged afterwards shows that the
  // series was rewritten and not removed and made again.
  const std::string name = seriesOf(group.get()).style->name;
  const long index = seriesIndexOf(group.get());
  putProperty(spectrum.get(), "YScale", Variant(2.0));
  putProperty(spectrum.get(), "YOffset", Variant(100.0));
  // The update is asked of the spectrum's binding alone, yet the group's and the peak's series
  // must both follow.
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  EXPECT_EQ(seriesIndexOf(group.get()), index);
  EXPECT_EQ(seriesOf(group.get()).style->name, name);
  EXPECT_EQ(seriesOf(group.get()).yValues(), drawnAs(numbers(getProperty(group.get(), "BackgroundYValues")), 100, 2));
  const auto peak = peaksOf(group.get()).front();
  EXPECT_EQ(seriesOf(peak.get()).yValues(), drawnAs(plus(numbers(getProperty(peak.get(), "EnvelopeArray")),
                                                         numbers(getProperty(group.get(), "BackgroundYValues"))),
                                                    100, 2));
}

TEST_F(PeakBackgroundTest, UnfittedPeakGetsNoSeries) {
  auto spectrum = shown(twoPeaks());
  // A measured area has a peak without a fit, so there is a background to draw but neither an
  // envelope nor a composite.
  auto group = area(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  const auto peak = peaksOf(group.get()).front();
  // Even when asked to show, the unfitted peak stays without a series and its index remains 0.
  putProperty(binding(peak.get()).get(), "Visible", Variant(true));
  EXPECT_EQ(seriesIndexOf(peak.get()), 0);
  EXPECT_FALSE(getProperty(binding(group.get()).get(), "composit").toBool());
  EXPECT_EQ(seriesIndexOf(group.get(), "graphtarray"), 0);
  EXPECT_GE(seriesIndexOf(group.get()), 2);
}

TEST_F(PeakBackgroundTest, HidingRemovesExactlyItsOwnSeries) {
  auto spectrum = shown(twoPeaks());
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  const auto peaks = peaksOf(group.get());
  // Names are kept because indexes may change when a series is removed; a name tells whether a
  // binding's index still leads to its own series.
  const std::string spectrumName = seriesOf(spectrum.get()).style->name;
  const std::string otherPeak = seriesOf(peaks[1].get()).style->name;

  putProperty(binding(peaks[0].get()).get(), "Visible", Variant(false));
  EXPECT_EQ(seriesIndexOf(peaks[0].get()), 0);
  // One of the 7 series is gone, and the second peak is still found through its binding.
  EXPECT_EQ(chart().seriesCount(), 6u);
  EXPECT_EQ(seriesOf(peaks[1].get()).style->name, otherPeak);

  // Hiding a peak whose series went elsewhere removes nothing else.
  putProperty(binding(peaks[0].get()).get(), "Visible", Variant(false));
  EXPECT_EQ(chart().seriesCount(), 6u);

  // Hiding the group takes its background, its composite and the peak still shown, so 6 falls to
  // 3: the spectrum and the two others.
  putProperty(binding(group.get()).get(), "Visible", Variant(false));
  EXPECT_EQ(chart().seriesCount(), 3u);
  EXPECT_EQ(seriesOf(spectrum.get()).style->name, spectrumName);
  // Showing the group brings back all four of its series, including the peak that was hidden on
  // its own before.
  putProperty(binding(group.get()).get(), "Visible", Variant(true));
  EXPECT_EQ(chart().seriesCount(), 7u);
}

TEST_F(PeakBackgroundTest, HiddenDatasetLeavesTheSeriesAlone) {
  auto spectrum = shown(twoPeaks());
  auto group = area(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  // Taken while the spectrum shows at its first scale. Had the update below rewritten the series,
  // the scale of 3 would have changed these values.
  const auto before = seriesOf(group.get()).yValues();
  putProperty(spectrum.get(), "Visible", Variant(false));
  putProperty(spectrum.get(), "YScale", Variant(3.0));
  callMethod(binding(group.get()).get(), "DataUpdate", {Variant(group.get())});
  EXPECT_EQ(seriesOf(group.get()).yValues(), before);
  EXPECT_FALSE(getProperty(binding(group.get()).get(), "Visible").toBool());
}

TEST_F(PeakBackgroundTest, ShowingABackgroundBindsItsPeaks) {
  auto spectrum = shown(twoPeaks());
  auto group = fitted(spectrum.get());
  // Only the group is bound here, without its peaks, so the bindings found below must come from
  // showing it.
  callMethod(control(), "AddBGExt", {Variant(group.get())});
  putProperty(binding(group.get()).get(), "Visible", Variant(true));
  for (const auto& peak : peaksOf(group.get())) {
    // Stops the test here if a peak has no binding, as the lines below read through it.
    ASSERT_TRUE(binding(peak.get()));
    EXPECT_GE(seriesIndexOf(peak.get()), 2);
    EXPECT_EQ(objectOf(binding(peak.get()).get(), "pk"), peak);
    EXPECT_EQ(objectOf(binding(peak.get()).get(), "Spec"), spectrum);
  }
}

TEST_F(PeakBackgroundTest, BindingMembersAsTheLoaderCallsThem) {
  auto spectrum = shown(twoPeaks());
  auto group = fitted(spectrum.get());
  const auto peak = peaksOf(group.get()).front();
  callMethod(control(), "AddPKExt", {Variant(peak.get())});
  auto first = binding(peak.get());
  // Binding a peak twice keeps the first object, unlike a group, whose second binding below
  // replaces the first.
  callMethod(control(), "AddPKExt", {Variant(peak.get())});
  EXPECT_EQ(binding(peak.get()), first) << "a bound peak keeps its binding";
  EXPECT_EQ(objectOf(first.get(), "cdoc"), com::ComPtr<IDispatch>(control()));
  EXPECT_EQ(objectOf(first.get(), "gsc"), com::ComPtr<IDispatch>(control()));
  EXPECT_EQ(chart::chartOf(objectOf(first.get(), "GSControl").get()), object().sharedSpectrumChart());

  callMethod(control(), "AddBGExt", {Variant(group.get())});
  putProperty(binding(group.get()).get(), "Visible", Variant(true));
  const std::size_t count = chart().seriesCount();
  // Binding again replaces the object; the old one's end takes exactly its two series.
  callMethod(control(), "AddBGExt", {Variant(group.get())});
  // The background and composite of the old binding are gone, the peaks stay, and the new binding
  // draws nothing until it is shown.
  EXPECT_EQ(chart().seriesCount(), count - 2);
  // The peak's index must still lead to a series in the peak colour after two others were removed.
  EXPECT_EQ(seriesOf(peak.get()).style->colour, static_cast<chart::Colour>(globals().lineColours.peak));
}

TEST_F(PeakBackgroundTest, WithoutItsControlNoSeriesIsLeftBehind) {
  auto spectrum = shown(twoPeaks());
  auto group = fitted(spectrum.get());
  auto background = com::createObject<IDispatch>("VornViewer.BackGround");
  // The binding gets the chart control and the group but no viewer control, so its update has to
  // fail.
  putProperty(background.get(), "GSControl", Variant(objectOf(control(), "miGSControl").get()));
  putProperty(background.get(), "BackGrnd", Variant(group.get()));
  EXPECT_THROW(callMethod(background.get(), "DataUpdate", {Variant(group.get())}), com::ComError);
  auto peakDrawing = com::createObject<IDispatch>("VornViewer.peakobj");
  putProperty(peakDrawing.get(), "GSControl", Variant(objectOf(control(), "miGSControl").get()));
  const auto peak = peaksOf(group.get()).front();
  EXPECT_THROW(callMethod(peakDrawing.get(), "DataUpdate", {Variant(group.get()), Variant(peak.get())}), com::ComError);
  // Both failed updates leave just the two series of the chart and the spectrum, with no half-made
  // one among them.
  EXPECT_EQ(chart().seriesCount(), 3u);
  EXPECT_EQ(getProperty(background.get(), "grapharray").toLong(), 0);
  putProperty(background.get(), "BackGrnd", Variant(static_cast<IDispatch*>(nullptr)));
}

// One case of updating a series: the points it holds at first, the points then written, and the y
// values expected afterwards.
struct PaddingCase {
  const char* name;
  std::size_t held;
  std::size_t wanted;
  std::vector<double> ys;
};

class OverlaySeriesPadding : public OverlayTest, public ::testing::WithParamInterface<PaddingCase> {};

TEST_P(OverlaySeriesPadding, PadsWithPlaceholdersAndKeepsTheSurplus) {
  OverlaySeries series;
  series.setChart(object().sharedSpectrumChart());
  // The old points are all 7 and the new ones count up from 0, so the result shows which points
  // were overwritten.
  series.create("name", 5, std::vector<double>(GetParam().held, 7), std::vector<double>(GetParam().held, 7));
  std::vector<double> xs(GetParam().wanted), ys(GetParam().wanted);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = ys[i] = static_cast<double>(i);
  series.update(std::nullopt, xs, ys);
  EXPECT_EQ(series.find()->yValues(), GetParam().ys);
  // The index equal to the old count is the first point added by padding; with 2 held and 4 wanted
  // that is point 2, and its colour must be 0.
  if (GetParam().wanted > GetParam().held) { EXPECT_EQ(series.find()->pointColour(GetParam().held), chart::Colour{0}); }
}

// Shrinking from 4 to 2 overwrites the first two points and leaves the last two at 7, so the
// series never gets shorter. The names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Counts, OverlaySeriesPadding,
                         ::testing::Values(PaddingCase{"Grows", 2, 4, {0, 1, 2, 3}},
                                           PaddingCase{"Shrinks", 4, 2, {0, 1, 7, 7}},
                                           PaddingCase{"Same", 3, 3, {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer::test
