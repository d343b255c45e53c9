/*
 * Calls the viewer control's removal methods by member name on documents of overlaid spectra and
 * checks what is left: the dataset count, the current spectrum, the chart's series and the events
 * raised. An event recorder follows the control from the fixture's constructor, so setup steps are
 * recorded too and are cleared where only the removal may count. A peer double collects the
 * datasets a deletion reports to the scan list. The fixture's vector keeps its own references, in
 * document order at first, so a removed spectrum can still be examined afterwards.
 */
#include <gtest/gtest.h>

#include "OverlayTest.h"
#include "ViewerEvents.h"
#include "ViewerPeers.h"

namespace viewer::test {
namespace {

// Stands among the document-control peers for exactly its own lifetime, so a test that declares
// none runs without a scan list. It keeps the reported datasets in call order, which lets a test
// see a second report as well as a missing one.
class ScanListDouble : public DocumentControlPeer {
 public:
  ScanListDouble() { documentControls().enter(*this); }
  ~ScanListDouble() override { documentControls().leave(*this); }
  void LinkViewer(_ViewCtl*) override {}
  void RemoveScanItem(ISpectrumDataset* spec) override { removed.emplace_back(spec); }
  std::vector<com::ComPtr<ISpectrumDataset>> removed;
};

class RemovalTest : public OverlayTest {
 protected:
  RemovalTest() {
    events = com::make<ViewerEvents>();
    events->follow(control());
  }
  // Five spectra, each with a fitted group, a label and a peak label; all temporary.
  void fiveSpectra() {
    for (int i = 0; i < 5; ++i) {
      auto spectrum = shown(twoPeaks());
      // Names run one ahead of the index: S3 is spectra[2]. The by-name test depends on this.
      putProperty(spectrum.get(), "Name", Variant("S" + std::to_string(i + 1)));
      putProperty(spectrum.get(), "IsTemp", Variant(true));
      auto group = fitted(spectrum.get());
      bindGroup(spectrum.get(), group.get());
      label(spectrum.get(), 289, 1500, 292, 3000, "C 1s");
      spectra.push_back(spectrum);
    }
  }
  long datasetCount() {
    return getProperty(objectOf(objectOf(control(), "cdoc").get(), "Datasets").get(), "Count").toLong();
  }
  com::ComPtr<IDispatch> current() { return objectOf(control(), "CSpectrum"); }
  // No series is left but the placeholders and the remaining spectra's.
  std::size_t seriesPerSpectrum() const { return 1 + 2 + 2; }

  com::ComPtr<ViewerEvents> events;
  std::vector<com::ComPtr<IDispatch>> spectra;
};

// Positions are one-based, as DeleteSpectrum takes them, so each use as an index into the vector
// subtracts one.
struct DeleteCase {
  const char* name;
  int count;
  short deleted;
  short current;
  int expected;  // the current spectrum after, by position before; 0 for none
};

class DeleteSpectrumTable : public RemovalTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteSpectrumTable, NeighbourBecomesCurrent) {
  ScanListDouble scanList;
  fiveSpectra();
  // Trims from the end, so the positions of the remaining spectra do not move and the vector stays
  // in step with the document. For a count of 1 this deletes positions 5, 4, 3 and 2.
  while (static_cast<int>(spectra.size()) > GetParam().count) {
    short last = static_cast<short>(spectra.size());
    callMethod(control(), "DeleteSpectrum", {Variant(last)});
    spectra.pop_back();
  }
  // Chosen after the trimming, because those deletions may themselves have changed the current
  // spectrum.
  putProperty(control(), "CSpectrum", Variant(spectra[GetParam().current - 1].get()));
  // A copy of the pointer, so the spectrum outlives its removal and its bindings and collections
  // can be read below.
  const auto removed = spectra[GetParam().deleted - 1];
  // Both recorders are emptied last, so that trimming and choosing the current spectrum do not
  // count.
  scanList.removed.clear();
  events->changes.clear();
  callMethod(control(), "DeleteSpectrum", {Variant(GetParam().deleted)});
  EXPECT_EQ(datasetCount(), GetParam().count - 1);
  EXPECT_EQ(current(), GetParam().expected ? spectra[GetParam().expected - 1] : nullptr);
  ASSERT_EQ(scanList.removed.size(), 1u);
  EXPECT_EQ(scanList.removed[0].query<IDispatch>(), removed);
  // Two placeholder series stay whatever happens. One deleted of five leaves 2 + 5 * 4 = 22, and
  // the last one deleted leaves 2.
  EXPECT_EQ(chart().seriesCount(), 2 + seriesPerSpectrum() * (GetParam().count - 1));
  EXPECT_FALSE(binding(removed.get()));
  EXPECT_EQ(getProperty(objectOf(removed.get(), "Annotations").get(), "Count").toLong(), 0);
  EXPECT_EQ(getProperty(objectOf(removed.get(), "CompositionGroups").get(), "Count").toLong(), 1) << "kept, empty";
  // A change is announced only if the current spectrum itself went: deleting 4 while 2 is current
  // raises none.
  EXPECT_EQ(events->changes.size(), GetParam().deleted == GetParam().current ? 1u : 0u);
  EXPECT_TRUE(chart().autoRepaint());
}

// The spectrum before the deleted one takes over (3 gives 2), or the one after it when the first
// goes (1 gives 2). Nothing is current once the document is empty, and deleting another spectrum
// leaves the current one alone.
INSTANTIATE_TEST_SUITE_P(Positions, DeleteSpectrumTable,
                         ::testing::Values(DeleteCase{"ThreeOfFive", 5, 3, 3, 2}, DeleteCase{"OneOfFive", 5, 1, 1, 2},
                                           DeleteCase{"OneOfOne", 1, 1, 1, 0}, DeleteCase{"NotCurrent", 5, 4, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PersistCase {
  const char* name;
  const char* persist;
  bool temporary;
  bool removed;
};

// A dataset goes only if it is temporary and was added with the mark "T", in either letter case;
// one of the two is not enough.
class RemoveTempSpecTable : public RemovalTest, public ::testing::WithParamInterface<PersistCase> {};

TEST_P(RemoveTempSpecTable, OnlyTemporaryOnesMarkedToGo) {
  auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  putProperty(spectrum.get(), "IsTemp", Variant(GetParam().temporary));
  callMethod(control(), "AddSpecObj", {Variant(spectrum.get()), Variant(GetParam().persist)});
  callMethod(control(), "HookupSpec");
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  callMethod(control(), "RemoveTempSpec");
  EXPECT_EQ(datasetCount(), GetParam().removed ? 0 : 1);
  // The list event comes once in each case, even where no dataset was removed.
  ASSERT_EQ(events->lists.size(), 1u);
  EXPECT_EQ(current(), GetParam().removed ? nullptr : spectrum);
  EXPECT_EQ(events->lists[0].current.query<IDispatch>(), current()) << "never a removed dataset";
  EXPECT_TRUE(chart().autoRepaint());
}

INSTANTIATE_TEST_SUITE_P(Entries, RemoveTempSpecTable,
                         ::testing::Values(PersistCase{"LowerT", "t", true, true}, PersistCase{"F", "F", true, false},
                                           PersistCase{"NotTemporary", "T", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemovalTest, ByNameIndexAndUnitKeepTheCurrentOneWhenTheyMayAndLeaveNoSeries) {
  fiveSpectra();
  putProperty(control(), "CSpectrum", Variant(spectra[1].get()));
  // A value other than zero on all five shows below that removal by name sets the remaining
  // spectra's Tag back to 0.
  for (auto& spectrum : spectra) putProperty(spectrum.get(), "Tag", Variant(short{7}));
  // Lower case on purpose: the spectrum is called S3, so names are compared without regard to
  // case.
  callMethod(control(), "RemoveSpectrum", {Variant("s3")});
  EXPECT_EQ(datasetCount(), 4);
  EXPECT_EQ(current(), spectra[1]);
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(getProperty(spectra[i].get(), "Tag").toLong(), 0) << i;
  callMethod(control(), "RemoveSpectrum", {Variant("nothing")});
  EXPECT_EQ(datasetCount(), 4);

  // S3 is gone, so the second position is now S2, the current spectrum, and S1 before it takes
  // over.
  callMethod(control(), "RemoveSpectrumbyIndex", {Variant(short{2})});
  EXPECT_EQ(datasetCount(), 3);
  EXPECT_EQ(current(), spectra[0]);
  // Counted from the start of the test, so removal by name has raised no list event.
  ASSERT_EQ(events->lists.size(), 1u);
  EXPECT_EQ(events->lists.back().current.query<IDispatch>(), spectra[0]);

  // Spectra 0, 3 and 4 are those still in the document. They share project and ID; only the
  // experiment name sets the last one apart.
  for (int i : {0, 3, 4}) {
    putProperty(spectra[i].get(), "ProjectName", Variant("Prj"));
    putProperty(spectra[i].get(), "ExperimentName", Variant(i == 4 ? "Other" : "Exp"));
    putProperty(spectra[i].get(), "ID", Variant(9L));
  }
  // One call removes both matches, S1 and S4, again without regard to case, and S5 becomes current
  // because S1 was.
  callMethod(control(), "RemoveSpectrumNamed", {Variant("PRJ"), Variant("exp"), Variant(9L)});
  EXPECT_EQ(datasetCount(), 1);
  EXPECT_EQ(current(), spectra[4]);
  EXPECT_EQ(events->lists.back().current.query<IDispatch>(), spectra[4]);
  EXPECT_EQ(chart().seriesCount(), 2 + seriesPerSpectrum());
  callMethod(control(), "RemoveSpectrumNamed", {Variant("none"), Variant("none"), Variant(1L)});
  EXPECT_EQ(events->lists.size(), 3u);
  EXPECT_EQ(datasetCount(), 1);
}

TEST_F(RemovalTest, AGroupWithoutPeaksLosesItsSeriesToo) {
  auto spectrum = shown(twoPeaks());
  auto fittedGroup = fitted(spectrum.get());
  bindGroup(spectrum.get(), fittedGroup.get());
  // A second group beside the fitted one, which loses its only use of peaks below, so its series
  // cannot be found by way of a peak.
  auto emptied = area(spectrum.get(), indexAt(283), indexAt(284.5));
  callMethod(control(), "AddBGExt", {Variant(emptied.get())});
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  callMethod(objectOf(emptied.get(), "Peaks").get(), "Remove", {Variant(peaksOf(emptied.get()).front().get())});
  // Eight series before the removal and two after it: the emptied group's series has to go with
  // the rest.
  ASSERT_EQ(chart().seriesCount(), 2u + 1 + 2 + 2 + 1);
  callMethod(control(), "RemoveSpectrumObj", {Variant(spectrum.get())});
  EXPECT_EQ(chart().seriesCount(), 2u);
  EXPECT_EQ(datasetCount(), 0);
}

// No double is declared here, so no peer takes the report; the removal must still finish without a
// message box.
TEST_F(RemovalTest, MissingScanListIsNoError) {
  auto spectrum = shown(twoPeaks());
  callMethod(control(), "RemoveSpectrumObj", {Variant(spectrum.get())});
  EXPECT_EQ(datasetCount(), 0);
  EXPECT_EQ(dialogs.transcript().size(), 0u);
}

}  // namespace
}  // namespace viewer::test
