/*
 * Checks the viewer control mostly through member names, as an automation client reaches it, and
 * looks into the chart where a result is visible only there. Each ViewCtlTest has its own viewer,
 * followed by an event recorder before the test body begins. Spectra come in through addSpectrum,
 * which adds and then binds them, or through NewSpectrum, and they leave when the document is
 * replaced or cleared. The startup tests use no ready viewer, because the configuration is read
 * while the viewer is made and has to be in the registry by then.
 */
#include <gtest/gtest.h>

#include "ViewCtlObject.h"
#include "ViewerEvents.h"
#include "ViewerTest.h"
#include "chart/Chart.h"
#include "registry/Key.h"
#include "registry/Registry.h"

namespace viewer::test {
namespace {

class ViewCtlTest : public ViewerTest {
 protected:
  ViewCtlTest() : viewer(makeViewer()), events(com::make<ViewerEvents>()) { events->follow(viewer.get()); }

  IDispatch* control() const { return viewer.get(); }
  chart::Chart& chart() { return static_cast<ViewCtlObject*>(viewer.get())->spectrumChart(); }
  com::ComPtr<IDispatch> doc() { return objectOf(control(), "cdoc"); }
  com::ComPtr<IDispatch> datasets() { return objectOf(doc().get(), "Datasets"); }
  long datasetCount() { return getProperty(datasets().get(), "Count").toLong(); }
  com::ComPtr<IDispatch> dataset(long n) { return objectOf(datasets().get(), "Item", {Variant(n)}); }
  com::ComPtr<IDispatch> current() { return objectOf(control(), "CSpectrum"); }

  // A spectrum of the counts, scanned or not, added to the document and bound.
  com::ComPtr<IDispatch> addSpectrum(std::vector<LONG> counts, bool scanned = true) {
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    putProperty(spectrum.get(), "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
    putProperty(spectrum.get(), "IsScanned", Variant(scanned));
    putProperty(spectrum.get(), "LowBe", Variant(100.0));
    putProperty(spectrum.get(), "DBe", Variant(0.5));
    Variant persist("P");
    Variant spectrumArg(spectrum.get());
    callMethod(control(), "AddSpecObj", {spectrumArg, persist});
    callMethod(control(), "HookupSpec");
    return spectrum;
  }
  // The bound object keeps the index of its series. Indices 0 and 1 are the tracker and the scan
  // marker, so a lower index than 2 means that the spectrum has no series of its own.
  static chart::Series* seriesOf(chart::Chart& chart, IDispatch* spectrum) {
    const long index = getProperty(objectOf(spectrum, "ObjectRef").get(), "grapharray").toLong();
    return index >= 2 ? &chart.series(static_cast<std::size_t>(index)) : nullptr;
  }

  com::ComPtr<_ViewCtl> viewer;
  com::ComPtr<ViewerEvents> events;
};

// Reading the property changes it: each read answers the count and then raises it. A second viewer
// begins at 0 again.
TEST_F(ViewCtlTest, SeriesCounterCountsPerInstance) {
  EXPECT_EQ(getProperty(control(), "Scounter").toString(), "0");
  EXPECT_EQ(getProperty(control(), "Scounter").toString(), "1");
  auto other = makeViewer();
  EXPECT_EQ(getProperty(other.get(), "Scounter").toString(), "0");
}

TEST_F(ViewCtlTest, SymbolKeepsOnlyZeroToThirteen) {
  struct Case {
    int given;
    int kept;
  };
  // Values out of range are not held to the nearer end: -1 reads back as 13, just as 14 does, and
  // not as 0.
  for (const Case& c : {Case{14, 13}, Case{-1, 13}, Case{0, 0}, Case{13, 13}, Case{7, 7}}) {
    putProperty(control(), "Symbol", Variant(c.given));
    EXPECT_EQ(getProperty(control(), "Symbol").toLong(), c.kept) << c.given;
  }
}

TEST_F(ViewCtlTest, DeliveredChartHoldsTwoInactiveSeries) {
  ASSERT_EQ(chart().seriesCount(), 2u);
  EXPECT_EQ(chart().series(0).style->title, "Tracker");
  EXPECT_EQ(chart().series(1).style->title, "Scan Marker");
  EXPECT_FALSE(chart().series(0).style->active);
  EXPECT_FALSE(chart().series(1).style->active);
  // The energy axis runs from right to left, with the higher energies on the left.
  EXPECT_TRUE(chart().bottomAxis().settings->inverted);
  EXPECT_EQ(chart().bottomAxis().settings->title.caption, "BINDING ENERGY - EV");
  EXPECT_EQ(chart().bottomAxis().settings->labels.valueFormat, "####0.#");
  EXPECT_EQ(chart().leftAxis().settings->title.caption, "COUNTS");
  EXPECT_DOUBLE_EQ(chart().leftAxis().settings->startPosition, 15);
  EXPECT_EQ(getProperty(control(), "Gmode").toString(), "Z");
  EXPECT_TRUE(getProperty(control(), "GShoIt").toBool());
}

// An optional without a value leaves that registry entry unwritten, which differs from an empty
// string. The remaining fields are what the chart, the globals and the registry must hold after
// startup.
struct RegistryCase {
  const char* name;
  std::optional<std::string> laxis, hspot, rounding;
  double leftIncrement;
  int hotspot;
  const char* hspotStored;
  bool roundFirst;
};

// Built on ViewerTest and not on ViewCtlTest, whose constructor would make a viewer before the
// registry values are written.
class StartupRegistry : public ViewerTest, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(StartupRegistry, ReadsTheConfiguration) {
  const RegistryCase& c = GetParam();
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  if (c.laxis) key.writeString("Laxis", *c.laxis);
  if (c.hspot) key.writeString("Hspot", *c.hspot);
  if (c.rounding) key.writeString("GridRounding", *c.rounding);
  // Making the viewer reads the values, so this has to follow the writes.
  auto viewer = makeViewer();
  chart::Chart& chart = static_cast<ViewCtlObject*>(viewer.get())->spectrumChart();
  EXPECT_DOUBLE_EQ(chart.leftAxis().settings->increment, c.leftIncrement);
  EXPECT_EQ(globals().hotspot, c.hotspot);
  // Startup also writes: a missing or zero hotspot is replaced by 8 in the registry, while 5 and
  // 12 stay as given.
  EXPECT_EQ(key.readString("Hspot").value_or(""), c.hspotStored);
  EXPECT_EQ(chart.bottomAxis().settings->labels.roundFirstLabel, c.roundFirst);
}

// A left axis value of -1 gives an increment of 1, a missing one gives 0, and 250 is taken as it
// stands. Rounding is on for "1" and off when the entry is missing, empty or "0".
INSTANTIATE_TEST_SUITE_P(Values, StartupRegistry,
                         ::testing::Values(RegistryCase{"Missing", {}, {}, {}, 0, 8, "8", false},
                                           RegistryCase{"Auto", "-1", "0", "", 1, 8, "8", false},
                                           RegistryCase{"Set", "250", "5", "0", 250, 5, "5", false},
                                           RegistryCase{"Rounded", "0", "12", "1", 0, 12, "12", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewCtlTest, HotspotSizeStoresEightWhenEmpty) {
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  // Making the viewer has already stored a hotspot, so the value is deleted to let the property
  // meet an empty entry.
  key.deleteValue("Hspot");
  EXPECT_EQ(getProperty(control(), "HotspotSize").toLong(), 8);
  // The getter has written its default back. Registry value names ignore case, so HSpot and Hspot
  // are the same entry.
  EXPECT_EQ(key.readString("HSpot").value_or(""), "8");
  putProperty(control(), "HotspotSize", Variant(short{11}));
  EXPECT_EQ(getProperty(control(), "HotspotSize").toLong(), 11);
  EXPECT_EQ(globals().hotspot, 11);
}

TEST_F(ViewCtlTest, NewDocObjReleasesTheShownDocument) {
  for (int i = 0; i < 3; ++i) addSpectrum({1, 2, 3});
  // Holding the old document keeps it alive after the replacement, so that its emptied dataset
  // collection can be checked.
  auto old = doc();
  putProperty(control(), "CSpectrum", Variant(dataset(1).get()));
  events->lists.clear();
  callMethod(control(), "NewDocObj", {Variant("/db/p.mdb"), Variant("Prj"), Variant("Exp"), Variant("Note")});
  EXPECT_EQ(getProperty(objectOf(old.get(), "Datasets").get(), "Count").toLong(), 0);
  EXPECT_EQ(datasetCount(), 0);
  // The three series of the old spectra are gone, and only the two built-in ones remain, both
  // inactive.
  ASSERT_EQ(chart().seriesCount(), 2u);
  EXPECT_FALSE(chart().series(0).style->active);
  EXPECT_FALSE(chart().series(1).style->active);
  // The whole replacement is announced by a single list event, which already carries no current
  // spectrum.
  ASSERT_EQ(events->lists.size(), 1u);
  EXPECT_FALSE(events->lists[0].current);
  EXPECT_EQ(events->lists[0].cycle, 0);
  EXPECT_FALSE(current());
  EXPECT_EQ(getProperty(control(), "dbpath").toString(), "/db/p.mdb");
  EXPECT_EQ(getProperty(control(), "ProjectName").toString(), "Prj");
  EXPECT_EQ(getProperty(control(), "ExperimentName").toString(), "Exp");
  EXPECT_EQ(getProperty(control(), "DocDescription").toString(), "Note");
}

// Each call adds a dataset, makes it current and gives it a series. The second change event must
// name the first spectrum as the one before.
TEST_F(ViewCtlTest, NewSpectrumAddsAnEmptyCurrentSpectrum) {
  callMethod(control(), "NewSpectrum");
  auto first = current();
  callMethod(control(), "NewSpectrum");
  ASSERT_EQ(datasetCount(), 2);
  auto second = current();
  EXPECT_EQ(second, dataset(2));
  ASSERT_EQ(events->changes.size(), 2u);
  EXPECT_EQ(com::ComPtr<IDispatch>(events->changes[1].before.get()), first);
  for (long n : {1, 2}) {
    // An empty spectrum still has two points, and the point read here holds zero counts.
    EXPECT_EQ(getProperty(dataset(n).get(), "Npts").toLong(), 2);
    EXPECT_EQ(getProperty(dataset(n).get(), "DPoint", {Variant(1)}).toLong(), 0);
    EXPECT_EQ(getProperty(dataset(n).get(), "ID").toLong(), 0);
    EXPECT_NE(seriesOf(chart(), dataset(n).get()), nullptr);
  }
  EXPECT_EQ(events->lists.size(), 2u);
}

TEST_F(ViewCtlTest, NewSpectrumWithoutDocumentOnlyTells) {
  // Clear takes the document away, so NewSpectrum has nothing to add to; it shows its message and
  // raises no change.
  callMethod(control(), "Clear");
  events->changes.clear();
  dialogs.expectMsgBox("No Spectrum has been created.", ui::vbOK);
  callMethod(control(), "NewSpectrum");
  EXPECT_TRUE(events->changes.empty());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(getProperty(control(), "GetDocName").toString(), "");
}

TEST_F(ViewCtlTest, CurrentSpectrumRaisesBeforeItChanges) {
  auto spectrum = addSpectrum({1, 2});
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  // Putting the same spectrum again still raises the event, with that spectrum as both before and
  // after.
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  ASSERT_EQ(events->changes.size(), 2u);
  EXPECT_EQ(com::ComPtr<IDispatch>(events->changes[1].before.get()), spectrum);
  EXPECT_EQ(com::ComPtr<IDispatch>(events->changes[1].after.get()), spectrum);
  auto other = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  // Calling the member directly only raises the event with the given spectrum as before; the
  // current spectrum stays the same.
  callMethod(control(), "el_spectrumChange", {Variant(other.get())});
  EXPECT_EQ(com::ComPtr<IDispatch>(events->changes[2].before.get()), other);
  EXPECT_EQ(current(), spectrum);
}

// The current spectrum has to go together with its document, or the control would keep hold of a
// dataset that is no longer shown.
TEST_F(ViewCtlTest, DocClearLeavesNoStaleSpectrum) {
  auto spectrum = addSpectrum({1, 2});
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  callMethod(control(), "DocClear");
  EXPECT_FALSE(doc());
  EXPECT_FALSE(current());
}

TEST_F(ViewCtlTest, ListEventWritesTheCycleBack) {
  // The recorder answers the list event by writing 4 into its cycle argument. The control must
  // keep that value and pass it along with the next list event.
  events->answerCycle = 4;
  callMethod(control(), "UpdateDocList");
  EXPECT_EQ(getProperty(control(), "ccycle").toLong(), 4);
  callMethod(control(), "UPDateSpecList");
  EXPECT_EQ(events->lists.back().cycle, 4);
}

TEST_F(ViewCtlTest, FixedAnswers) {
  EXPECT_EQ(getProperty(control(), "CurrentDocDBname").toString(), "");
  EXPECT_EQ(getProperty(control(), "SetCurrentDatabase").toString(), "");
  // The type is checked as well as the value, since a caller by name receives the Variant as it
  // is, here a 16-bit integer.
  EXPECT_EQ(getProperty(control(), "POINTS").type(), VT_I2);
  EXPECT_EQ(getProperty(control(), "POINTS").toLong(), 0);
}

}  // namespace
}  // namespace viewer::test
