/*
 * Checks that the curves of a spectrum's composition groups and the objects behind them stay in
 * step while groups and peaks are recoloured, removed or detached. The fixture shows a spectrum
 * with a fitted group of two peaks and binds the group to the chart. The tests then act through
 * the control or the Detach functions and compare the series, bindings, groups and annotations
 * that remain. The series counts share one sum: 3 without the group's graphics, and 7 with its
 * background, its composite and two peak envelopes.
 */
#include <gtest/gtest.h>

#include "Defaults.h"
#include "ElementListDouble.h"
#include "OverlayTest.h"
#include "ViewerEvents.h"
#include "ViewerPrivate.h"

namespace viewer::test {
namespace {

class CompositionOverlayTest : public OverlayTest {
 protected:
  CompositionOverlayTest() : spectrum(shown(twoPeaks())), group(fitted(spectrum.get())) {
    bindGroup(spectrum.get(), group.get());
  }
  long groupCount() { return getProperty(objectOf(spectrum.get(), "CompositionGroups").get(), "Count").toLong(); }
  bool dirty() { return getProperty(objectOf(control(), "cdoc").get(), "IsDirty").toBool(); }
  // A label of the peak; bound or not.
  com::ComPtr<IDispatch> peakLabel(IDispatch* peak, bool bound) {
    auto annotation = com::createObject<IDispatch>("Spectrel.Annotation");
    callMethod(objectOf(peak, "Annotations").get(), "Add", {Variant(annotation.get())});
    // The label is in the peak's own list either way. Only this call ties it to the chart, so the
    // tests can compare what happens to bound and unbound labels.
    if (bound)
      callMethod(control(), "Tovi_addAnnotExt", {Variant(annotation.get()), Variant(peak), Variant(spectrum.get())});
    return annotation;
  }
  long annotationCount(IDispatch* owner) { return getProperty(objectOf(owner, "Annotations").get(), "Count").toLong(); }

  // Members are initialised in the order they are declared, and the group is fitted to the
  // spectrum, so the spectrum has to stay first.
  com::ComPtr<IDispatch> spectrum;
  com::ComPtr<IDispatch> group;
};

TEST_F(CompositionOverlayTest, ColourChangeRecoloursBoundSeries) {
  // This area is never bound, so the recolouring has to pass over a group that has no series of
  // its own.
  auto loose = area(spectrum.get(), indexAt(283), indexAt(284.5));
  const chart::Colour composite = seriesOf(group.get(), "graphtarray").style->colour;
  // The first colour goes to the group's own series and the second to the peak envelopes. The
  // composite curve has no share in either and must keep its colour.
  globals().lineColours = {0x112233, 0x445566};
  callMethod(control(), "PKCGColorChange");
  EXPECT_EQ(seriesOf(group.get()).style->colour, 0x112233u);
  EXPECT_EQ(seriesOf(group.get(), "graphtarray").style->colour, composite);
  for (const auto& peak : peaksOf(group.get())) EXPECT_EQ(seriesOf(peak.get()).style->colour, 0x445566u);
  // The colours are shared through globals(), so the defaults are put back for whatever runs next.
  globals().lineColours = LineColours{};
}

TEST_F(CompositionOverlayTest, AreaRemovedTakesThePeakAndAtLastItsGroup) {
  auto peaks = peaksOf(group.get());
  // One label is bound and one is not, so a count of zero afterwards shows that both kinds were
  // removed.
  peakLabel(peaks[0].get(), true);
  peakLabel(peaks[0].get(), false);
  callMethod(control(), "AreaRemoved", {Variant(peaks[0].get())});
  EXPECT_EQ(annotationCount(peaks[0].get()), 0) << "every annotation, bound or not";
  EXPECT_FALSE(binding(peaks[0].get()));
  // Of the 7 series only the removed peak's envelope is gone, which leaves 6.
  EXPECT_EQ(chart().seriesCount(), 2u + 1 + 2 + 1);
  EXPECT_TRUE(binding(group.get())) << "the group keeps its background while it has peaks";
  callMethod(control(), "AreaRemoved", {Variant(peaks[1].get())});
  EXPECT_EQ(chart().seriesCount(), 3u) << "background and composite go with the last peak";
  EXPECT_FALSE(binding(group.get()));
  EXPECT_EQ(groupCount(), 0);
  EXPECT_TRUE(dirty());
}

TEST_F(CompositionOverlayTest, CompRemovedKeepsUnboundPeakLabelsWithTheRemovedPeak) {
  auto peak = peaksOf(group.get()).front();
  // The labels are added as bound, unbound, bound. With the unbound one in the middle, a loop that
  // skips an entry after each removal would leave the wrong count or the wrong label behind.
  peakLabel(peak.get(), true);
  auto unbound = peakLabel(peak.get(), false);
  peakLabel(peak.get(), true);
  callMethod(control(), "CompRemoved", {Variant(group.get())});
  EXPECT_EQ(annotationCount(peak.get()), 1);
  EXPECT_EQ(objectOf(objectOf(peak.get(), "Annotations").get(), "Item", {Variant(1L)}), unbound);
  EXPECT_EQ(chart().seriesCount(), 3u);
  EXPECT_EQ(groupCount(), 0);
  // Automatic repainting must be on once the removal is over, or later changes would not show on
  // the chart.
  EXPECT_TRUE(chart().autoRepaint());
}

// The element list lets go of a peak whose group the table's Delete removes, and of an area
// removed; a peak of another group stays held.
TEST_F(CompositionOverlayTest, TheElementListLetsGoOfAPeakRemovedWithItsGroup) {
  // This peak belongs to a group that stays, so the list must go on holding it when the fixture's
  // group is removed.
  auto other = area(spectrum.get(), indexAt(283), indexAt(284.5));
  auto otherPeak = peaksOf(other.get()).front();
  ElementListDouble window;
  const auto holding = [&](IDispatch* peak) { window.peak = com::ComPtr<IDispatch>(peak).query<IPeak>(); };
  holding(otherPeak.get());
  callMethod(control(), "CompRemoved", {Variant(group.get())});
  EXPECT_TRUE(window.peak) << "a peak of another group";

  // The first group is gone by now, so a new one is fitted and bound to give the list a peak whose
  // own group is then removed.
  auto refitted = fitted(spectrum.get());
  bindGroup(spectrum.get(), refitted.get());
  holding(peaksOf(refitted.get()).front().get());
  callMethod(control(), "CompRemoved", {Variant(refitted.get())});
  EXPECT_FALSE(window.peak) << "the removed group's peak";

  holding(otherPeak.get());
  callMethod(control(), "AreaRemoved", {Variant(otherPeak.get())});
  EXPECT_FALSE(window.peak) << "the removed area";
}

TEST_F(CompositionOverlayTest, CompRemovedOnAnUnboundGroupOnlyMarksTheDocument) {
  auto loose = area(spectrum.get(), indexAt(283), indexAt(284.5));
  // Building the groups may already have marked the document, so the flag is cleared here. The
  // last check then shows that this call alone set it.
  putProperty(objectOf(control(), "cdoc").get(), "IsDirty", Variant(false));
  const std::size_t count = chart().seriesCount();
  callMethod(control(), "CompRemoved", {Variant(loose.get())});
  EXPECT_EQ(chart().seriesCount(), count);
  // Both the fixture's group and the unbound one are still counted: with no binding, nothing is
  // taken from the chart or from the model.
  EXPECT_EQ(groupCount(), 2);
  EXPECT_TRUE(dirty());
}

TEST_F(CompositionOverlayTest, DetachCompositionGroupKeepsTheModelOnRequest) {
  // With 1 only the graphics and the bindings go, so the series fall from 7 to 3 while the group
  // is still counted. With 0, further down, the group leaves the spectrum as well.
  DetachCompositionGroup(group.query<ICompositionGroup>().get(), 1);
  EXPECT_EQ(chart().seriesCount(), 3u);
  EXPECT_EQ(groupCount(), 1);
  EXPECT_FALSE(binding(group.get()));
  for (const auto& peak : peaksOf(group.get())) EXPECT_FALSE(binding(peak.get()));
  // Binding the same group again must give the full 7 series, which shows that the first detach
  // left no half-removed state behind.
  bindGroup(spectrum.get(), group.get());
  EXPECT_EQ(chart().seriesCount(), 7u) << "bound and drawn again";
  DetachCompositionGroup(group.query<ICompositionGroup>().get(), 0);
  EXPECT_EQ(groupCount(), 0);
  EXPECT_EQ(chart().seriesCount(), 3u);
}

TEST_F(CompositionOverlayTest, DetachCompositionGraphicsClearsGroupsWithoutPeaksToo) {
  auto emptied = area(spectrum.get(), indexAt(283), indexAt(284.5));
  callMethod(control(), "AddBGExt", {Variant(emptied.get())});
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  // The peak is removed from the model directly and not through AreaRemoved, which would take the
  // group with its last peak. What is left is a group with a drawn background and no peaks.
  callMethod(objectOf(emptied.get(), "Peaks").get(), "Remove", {Variant(peaksOf(emptied.get()).front().get())});
  DetachCompositionGraphics(object().sharedSpectrumChart(), spectrum.query<ISpectrumDataset>().get());
  EXPECT_EQ(chart().seriesCount(), 3u);
  EXPECT_EQ(groupCount(), 0);
  EXPECT_EQ(dialogs.transcript().size(), 0u);
}

TEST_F(CompositionOverlayTest, DetachingGoesOnPastAFailingStepAndSaysSoAtTheEnd) {
  auto peaks = peaksOf(group.get());
  // A binding of another kind: its series cannot be asked for.
  putProperty(peaks[0].get(), "ObjectRef", Variant(com::createObject<IDispatch>("VornViewer.MarkDef").get()));
  // Only the beginning of the message is given, since the error text that follows the quotation
  // mark depends on the step that failed.
  dialogs.expectMsgBox("An error has occured.  The error was '", ui::vbOK);
  DetachCompositionGraphics(object().sharedSpectrumChart(), spectrum.query<ISpectrumDataset>().get());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(dialogs.transcript().size(), 1u) << "one box at the end";
  EXPECT_EQ(groupCount(), 0);
  EXPECT_FALSE(binding(peaks[1].get()));
  // The spectra and the first peak's envelope, whose own binding was replaced, stay.
  EXPECT_EQ(chart().seriesCount(), 4u) << "background, composite and the second envelope go";
}

TEST_F(CompositionOverlayTest, ElementListResetAndCurrentPeak) {
  auto peak = peaksOf(group.get()).front();
  // The first reset runs with no element list open and must get by without one.
  callMethod(control(), "ResetElementList");
  globals().ActiveDataMark = com::createObject<IDispatch>("VornViewer.DataMark");
  {
    // The window lives only inside this block, so the checks after it run without an element list
    // again.
    ElementListDouble window;
    window.peak = peak.query<IPeak>();
    callMethod(control(), "ResetElementList");
    EXPECT_EQ(window.clears, 1);
    EXPECT_EQ(window.windowTitle(), "Element List");
    EXPECT_FALSE(window.peak);
    EXPECT_FALSE(window.AddThird().isChecked());
    EXPECT_FALSE(globals().ActiveDataMark);
  }
  putProperty(control(), "CurrentPeak", Variant(peak.get()));
  EXPECT_FALSE(objectOf(control(), "CurrentPeak")) << "none in zoom mode";
  EXPECT_FALSE(objectOf(control(), "MarkLink"));
}

TEST_F(CompositionOverlayTest, NewAreaPeakIsAnnounced) {
  auto events = com::make<ViewerEvents>();
  events->follow(control());
  auto peak = peaksOf(group.get()).front();
  callMethod(control(), "AdviseNewAreaPeak", {Variant(peak.get())});
  ASSERT_EQ(events->areaPeaks.size(), 1u);
  // The sink keeps the peak under another interface, so it is asked for IDispatch before the two
  // pointers are compared.
  EXPECT_EQ(events->areaPeaks[0].query<IDispatch>(), peak);
}

}  // namespace
}  // namespace viewer::test
