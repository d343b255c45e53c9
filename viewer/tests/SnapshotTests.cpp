// The display settings of the document's spectra kept while an add or subtract tool runs,
// one pdSpecSettings each, and given back when it ends.
#include "AlignmentTest.h"
#include "SettingsSnapshots.h"
#include "pdSpecSettings.h"

namespace viewer::test {
namespace {

class SnapshotTest : public AlignmentTest {
 protected:
  // Sets the four values that the tests below expect to be kept or given back; the colour is an
  // entry in the property list, the others are members.
  static void setDisplay(IDispatch* spectrum, long colour, double shift, double offset, double scale) {
    setEntry(spectrum, "Color", Variant(LONG(colour)));
    putProperty(spectrum, "XShift", Variant(shift));
    putProperty(spectrum, "YOffset", Variant(offset));
    putProperty(spectrum, "YScale", Variant(scale));
  }
  static long colourOf(IDispatch* spectrum) {
    return getProperty(objectOf(spectrum, "Properties").get(), "Item", {Variant("Color")}).toLong();
  }
  // Counts the property entries, to show that saving leaves no mark on the spectrum.
  static long entries(IDispatch* spectrum) {
    return getProperty(objectOf(spectrum, "Properties").get(), "Count").toLong();
  }
};

TEST_F(SnapshotTest, TheSettingsByNameRoundTripAndAMissingColourComesBackBlack) {
  auto spectrum = shown(alignmentPeak());
  // Removed before the settings are taken, so there is no colour to remember.
  callMethod(objectOf(spectrum.get(), "Properties").get(), "Remove", {Variant("Color")});
  putProperty(spectrum.get(), "IsTemp", Variant(true));
  putProperty(spectrum.get(), "XShift", Variant(0.25));
  putProperty(spectrum.get(), "YOffset", Variant(-3.0));
  putProperty(spectrum.get(), "YScale", Variant(1.5));
  auto settings = com::make<pdSpecSettings>();
  IDispatch* byName = static_cast<_pdSpecSettings*>(settings.get());
  callMethod(byName, "BindToSpectrum", {Variant(spectrum.get())});
  // Everything that was taken is now changed, so each value checked below can only come from the
  // restore.
  setDisplay(spectrum.get(), 255, 4.0, 10.0, 2.0);
  putProperty(spectrum.get(), "IsTemp", Variant(false));
  putProperty(spectrum.get(), "Visible", Variant(false));
  callMethod(byName, "RestoreToSpectrum", {Variant(spectrum.get())});
  EXPECT_EQ(colourOf(spectrum.get()), 0) << "no colour when taken: black";
  EXPECT_TRUE(getProperty(spectrum.get(), "IsTemp").toBool());
  EXPECT_TRUE(getProperty(spectrum.get(), "Visible").toBool());
  EXPECT_EQ(getProperty(spectrum.get(), "XShift").toDouble(), 0.25);
  EXPECT_EQ(getProperty(spectrum.get(), "YOffset").toDouble(), -3.0);
  EXPECT_EQ(getProperty(spectrum.get(), "YScale").toDouble(), 1.5);
  // A null spectrum is accepted and does nothing that raises an error.
  callMethod(byName, "RestoreToSpectrum", {Variant(static_cast<IDispatch*>(nullptr))});
}

TEST_F(SnapshotTest, AnotherSaveKeepsTheFirstSettingsAndTheListsStayClean) {
  twoSpectra();
  setDisplay(primary.get(), 12345, 0, 0, 1);
  setDisplay(secondary.get(), 777, 0, 0, 1);
  const long before = entries(primary.get());
  // Shared by both kits, because the settings have to outlast the kit that saved them.
  auto snapshots = std::make_shared<SettingsSnapshots>();
  auto kit = kitFor("AS");
  kit->setSnapshots(snapshots);
  // True saves and False gives back; the same method does both.
  kit->SaveRestoreSettings(document(), true);
  EXPECT_EQ(entries(primary.get()), before) << "nothing is added to the spectrum's properties";
  ASSERT_TRUE(kit->EstablishPriSec(datasetCount()));
  // A change made while the tool runs, which giving the settings back must undo.
  putProperty(secondary.get(), "XShift", Variant(1.5));
  // Entering the mode again makes a new kit that saves again: the red and green are not kept.
  auto again = kitFor("AS");
  again->setSnapshots(snapshots);
  // The second save finds settings already kept for both spectra and must not replace them.
  // Otherwise the tool's own colours would come back in place of 12345 and 777.
  again->SaveRestoreSettings(document(), true);
  // Shown after both saves, so nothing is kept for it. The answer is then False, yet the other two
  // spectra are still restored.
  auto result = shown(alignmentPeak());
  setDisplay(result.get(), 99, 2.0, 0, 1);
  EXPECT_FALSE(again->SaveRestoreSettings(document(), false)) << "the result has no settings kept";
  EXPECT_EQ(colourOf(primary.get()), 12345);
  EXPECT_EQ(colourOf(secondary.get()), 777);
  EXPECT_EQ(getProperty(secondary.get(), "XShift").toDouble(), 0.0);
  EXPECT_EQ(colourOf(result.get()), 99) << "the result keeps its own";
  EXPECT_EQ(getProperty(result.get(), "XShift").toDouble(), 2.0);
  // The first restore used the settings up, so a second one has nothing to give back.
  EXPECT_FALSE(again->SaveRestoreSettings(document(), false)) << "given back once";
}

// Undo has three effects to check together: the markers are hidden, the working spectrum is
// removed and the display settings return.
TEST_F(SnapshotTest, UndoHidesTheMarkersRemovesRegn0AndGivesTheSettingsBack) {
  twoSpectra();
  setDisplay(secondary.get(), 777, 0, 0, 1);
  auto kit = kitFor("AS");
  kit->SaveRestoreSettings(document(), true);
  ASSERT_TRUE(kit->EstablishPriSec(datasetCount()));
  auto stray = shown(alignmentPeak());
  // The region name alone marks this spectrum for removal; it was not made by the kit, and Undo
  // takes it out all the same.
  putProperty(stray.get(), "Region", Variant("Regn0"));
  EXPECT_TRUE(kit->Undo());
  EXPECT_FALSE(kit->PriMarker().Visible || kit->SecMarker().Visible || kit->YMarker().Visible);
  EXPECT_EQ(regions(), (std::vector<std::string>{"C1s", "C1s b"}));
  EXPECT_EQ(colourOf(secondary.get()), 777);
}

}  // namespace
}  // namespace viewer::test
