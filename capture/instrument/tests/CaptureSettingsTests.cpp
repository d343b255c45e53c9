/*
 * Drives the frmRegistry form as an operator would and checks the registry values and message
 * boxes that follow. A test opens the form through form(), changes entries, then clicks UpdateBtn
 * or CancelBtn. Expected boxes are entered in script before the action that raises them, because
 * they are answered while that action is still running. Results are read back from the X-ray,
 * configuration and driver keys, where a value not yet written reads as an empty text.
 */
#include <gtest/gtest.h>

#include "FormsFixture.h"
#include "vorncore/RegistryValue.h"
#include "vorncore/XrayConf.h"
#include "vorninstrument/frmRegistry.h"

namespace vorninstrument {
namespace {

using vorncore::readText;
using vorncore::XrayConf::kXRayKey;

// The driver's parameters as a Q41 supply leaves them.
class CaptureSettingsTest : public testing::FormsTest {
 protected:
  // Runs after the FormsTest constructor and before a form is opened, so the form finds a supply
  // already stored. The notice about the supply is judged against this start: SupplyType 0 is
  // shown as "Q41, Q41B", and Update stays silent as long as that entry is kept.
  CaptureSettingsTest() {
    auto driver = key(kDriverKey);
    driver.writeDword("SupplyType", 0);
    driver.writeDword("SupplyRange", 1);
  }
  frmRegistry& form() { return open<frmRegistry>("frmRegistry"); }
  // Picks an entry by its text. In Qt, setCurrentIndex does not emit activated, which is kept for
  // a choice by the user, so the signal is sent by hand to reach handlers connected to it. A
  // missing entry makes ASSERT_GE leave this helper only; the calling test goes on.
  static void choose(QComboBox* box, const QString& entry) {
    const int index = box->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  static std::string shown(const QComboBox* box) { return box->currentText().toStdString(); }
};

TEST_F(CaptureSettingsTest, WithoutASourceTheDefaultsAreWrittenShownAndKeptAfterCancel) {
  frmRegistry& settings = form();
  EXPECT_EQ(settings.windowTitle(), "Capture Settings");
  EXPECT_EQ(settings.TabStrip1->tabText(settings.TabStrip1->selected()), "X-Rays");
  EXPECT_TRUE(settings.Frame1[1]->isVisible());
  EXPECT_FALSE(settings.Frame1[0]->isVisible());
  EXPECT_EQ(shown(settings.cmbSourceElem), "Al");
  EXPECT_EQ(shown(settings.cmbFilter), "Monochromator");
  EXPECT_EQ(settings.txtRefEng->text(), "1486.6");
  EXPECT_EQ(shown(settings.cmbSpotCont), "Q43 Spot");
  EXPECT_EQ(settings.txtFractNear->text(), "1");
  EXPECT_EQ(settings.txtFractFar->text(), "1");
  EXPECT_EQ(settings.lblSatName->text(), "");
  EXPECT_EQ(settings.spathtxt->text().toStdString(), defaultSignaturePath().string());
  // Opening the form has already stored the source, so SourceType survives Cancel, while
  // ReferenceEnergy is written by Update alone and stays empty.
  settings.CancelBtn->click();
  EXPECT_EQ(readText(key(kXRayKey), "SourceType"), "Al");
  EXPECT_EQ(readText(key(kConfigurationKey), "ReferenceEnergy"), "") << "Cancel writes nothing";
}

TEST_F(CaptureSettingsTest, AFoilFilterIsStoredWithItsLineAndTheSourceCode) {
  frmRegistry& settings = form();
  choose(settings.cmbFilter, "Foil");
  settings.txtFractNear->setText("0.5");
  settings.txtFractFar->setText("0.9");
  choose(settings.cmbSpecPw, "Q41, Q41B");
  settings.cmbLens->setCurrentIndex(1);
  settings.Check1[1]->setChecked(true);
  settings.UpdateBtn->click();
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_TRUE(script.transcript().empty()) << "no notice: neither energy nor supply changed";
  const std::string al = readText(key(kXRayKey), "Al");
  EXPECT_NE(al.find("FilterMode=2;"), std::string::npos) << al;
  EXPECT_TRUE(al.ends_with(";Coef_m=0.006211;Coef_b=0.46523;")) << al;
  EXPECT_EQ(readText(key(kXRayKey), "XRays"), "2");
  EXPECT_EQ(readText(key(kXRayKey), "SpotType"), "1");
  EXPECT_EQ(readText(key(kConfigurationKey), "Sig"), "1");
  EXPECT_EQ(readText(key(kConfigurationKey), "Dither"), "0");
  EXPECT_EQ(readText(key(kConfigurationKey), "ReferenceEnergy"), "1486.6");
  EXPECT_EQ(readText(key(kDriverKey), "SupplyType"), "0");
  EXPECT_EQ(readText(key(kDriverKey), "SupplyRange"), "1");
  EXPECT_EQ(readText(key(kDriverKey), "LensType"), "1");
  EXPECT_FALSE(ui::forms().isLoaded("frmRegistry"));

  // Update unloaded the first form, so this one is loaded afresh and its entries can only come
  // from the registry.
  frmRegistry& again = form();
  EXPECT_EQ(again.txtFractNear->text(), "0.5");
  EXPECT_EQ(again.txtFractFar->text(), "0.9");
  EXPECT_EQ(shown(again.cmbFilter), "Foil");
  EXPECT_TRUE(again.Check1[1]->isChecked());
}

// The notice depends on where the entries end, not on whether they were touched: Al to Mg and back
// ends at 1486.6 again and is silent, while ending at Mg with 1253.6 raises the box.
TEST_F(CaptureSettingsTest, AnotherSourceAndBackShowsNoNoticeButAChangedOneDoes) {
  frmRegistry& settings = form();
  choose(settings.cmbSourceElem, "Mg");
  EXPECT_EQ(settings.txtRefEng->text(), "1253.6");
  EXPECT_EQ(shown(settings.cmbFilter), "None");
  EXPECT_FALSE(settings.lblSatName->text().isEmpty()) << "Mg's satellites are listed";
  choose(settings.cmbSourceElem, "Al");
  settings.UpdateBtn->click();
  EXPECT_TRUE(script.transcript().empty());

  frmRegistry& changed = form();
  choose(changed.cmbSourceElem, "Mg");
  script.expectMsgBox("The Capture program must be re-opened using the Windows Start Menu.", ui::vbOK);
  changed.UpdateBtn->click();
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(readText(key(kXRayKey), "SourceType"), "Mg");
}

// ISS is in the list but has no text under the X-ray key, so the choice is undone at once, and
// source and energy return to those of Al.
TEST_F(CaptureSettingsTest, ASourceWithoutAStoredTextFallsBackToTheStoredOne) {
  frmRegistry& settings = form();
  script.expectMsgBox("ISS not defined in source table.  Returning to Source = Al", ui::vbOK);
  choose(settings.cmbSourceElem, "ISS");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(shown(settings.cmbSourceElem), "Al");
  EXPECT_EQ(settings.txtRefEng->text(), "1486.6");
}

TEST_F(CaptureSettingsTest, MonochromatorIsRefusedForAnotherSource) {
  frmRegistry& settings = form();
  choose(settings.cmbSourceElem, "Mg");
  script.expectMsgBox("Monochromator can only be selected for Aluminum source", ui::vbOK);
  choose(settings.cmbFilter, "Monochromator");
  EXPECT_EQ(shown(settings.cmbFilter), "None");
}

// Update has to check all entries before it writes the first one. Each round therefore also
// changes the filter and Check1[0]: if a value were stored before the bad entry was noticed,
// Dither or XRays would no longer be empty. The form stays loaded after the refusal, and Cancel
// ends the round.
TEST_F(CaptureSettingsTest, AnUnusableEntryWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(frmRegistry&)> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"fraction", [](frmRegistry& f) { f.txtFractNear->setText("half"); }, "\"half\" is not a number"},
      {"spot controller", [](frmRegistry& f) { f.cmbSpotCont->setCurrentIndex(-1); }, "Choose the spot controller."},
      {"lens", [](frmRegistry& f) { f.cmbLens->setCurrentIndex(-1); }, "Choose the lens type."},
  };
  key(kDriverKey).writeDword("LensType", 0);
  for (const auto& c : cases) {
    frmRegistry& settings = form();
    choose(settings.cmbFilter, "Foil");
    settings.Check1[0]->setChecked(true);
    c.spoil(settings);
    script.expectMsgBox(c.message, ui::vbOK);
    settings.UpdateBtn->click();
    EXPECT_EQ(script.pending(), 0u) << c.name;
    EXPECT_TRUE(ui::forms().isLoaded("frmRegistry")) << c.name;
    EXPECT_EQ(readText(key(kConfigurationKey), "Dither"), "") << c.name << ": nothing written";
    EXPECT_EQ(readText(key(kXRayKey), "XRays"), "") << c.name;
    settings.CancelBtn->click();
  }
}

// Only the type follows the choice: SupplyType goes from 0 to 2, while SupplyRange keeps the 1
// stored by the fixture.
TEST_F(CaptureSettingsTest, AnotherSupplyShowsTheNotice) {
  frmRegistry& settings = form();
  EXPECT_EQ(shown(settings.cmbSpecPw), "Q41, Q41B");
  choose(settings.cmbSpecPw, "Q46 - 0 to 1600V");
  script.expectMsgBox("Please close and restart this Capture program.", ui::vbOK);
  settings.UpdateBtn->click();
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(readText(key(kDriverKey), "SupplyType"), "2");
  EXPECT_EQ(readText(key(kDriverKey), "SupplyRange"), "1");
}

TEST_F(CaptureSettingsTest, TheTabsShowTheirPanels) {
  frmRegistry& settings = form();
  // The form opens on tab 1, so that tab comes last: selecting it first would change nothing and
  // prove nothing.
  for (int tab : {0, 2, 1}) {
    settings.TabStrip1->select(tab);
    for (int panel = 0; panel < 3; ++panel) EXPECT_EQ(settings.Frame1[panel]->isVisible(), panel == tab) << tab;
  }
  EXPECT_EQ(settings.Check1[1]->text(), "Signiture Correction ON");
  EXPECT_EQ(settings.Check1[2]->text(), "Horizontal Linerization");
}

}  // namespace
}  // namespace vorninstrument
