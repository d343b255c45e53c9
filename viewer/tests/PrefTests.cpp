// The preference, colour and 3-D view dialogs as a user drives them.
#include <QApplication>
#include <QTest>

#include "Color16Form.h"
#include "ColorForm.h"
#include "OverlayTest.h"
#include "PrefForm.h"
#include "Surface.h"
#include "View3DForm.h"
#include "ui/Forms.h"
#include "viewer/Helpers.h"

namespace viewer::test {
namespace {

// Operates the dialogs through their widgets and checks that the choices arrive in the registry,
// the globals, the spectrum's properties and the chart. openPrefs() takes the toolbar's way in, by
// handing the mnuPref tool to ActiveBar1_Click, and stored() reads back what was written. Answers
// to modal dialogs and message boxes are queued before the click that raises them, and pending()
// confirms that they were used up. The destructor unloads the forms by name, so that no test
// inherits a form with the fields of an earlier one.
class PrefTest : public OverlayTest {
 protected:
  Surface& surface() { return *object().surface(); }
  ~PrefTest() override {
    for (const char* name : {"frmPref", "frm3D", "frmColor", "frm16Color"}) ui::forms().unload(name);
  }
  static std::string stored(const char* name) {
    return registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")
        .readString(name)
        .value_or("<none>");
  }
  // The form stays open after the command returns, so it can be looked up by name. The reference
  // is good only until the form is unloaded.
  PrefForm& openPrefs() {
    callMethod(
        control(), "ActiveBar1_Click",
        {Variant(objectOf(objectOf(getProperty(control(), "MDocBar").pdispVal, "Bands", {Variant("mnuGBand")}).get(),
                          "Tools", {Variant("mnuPref")})
                     .get())});
    return dynamic_cast<PrefForm&>(*ui::forms().find("frmPref"));
  }
};

TEST_F(PrefTest, AFreshRegistryGetsTheDefaults) {
  PrefForm& form = openPrefs();
  EXPECT_EQ(form.windowTitle(), "User Preferences");
  EXPECT_EQ(form.tabs().tabText(form.tabs().currentIndex()), "Grid ");
  EXPECT_EQ(form.lefttxt().text(), "Auto");
  EXPECT_EQ(form.Bottomtxt().text(), "Auto");
  EXPECT_EQ(form.AVGtxt().text(), "1");
  EXPECT_EQ(form.hspottxt().text(), "8");
  EXPECT_FALSE(form.rndchk().isChecked());
  EXPECT_TRUE(form.chkResample().isChecked());
  // Nothing has been applied yet: opening the form is enough to write these defaults. The bottom
  // axis differs, since its value stays absent until a valid one is applied.
  EXPECT_EQ(stored("EndPointAvg"), "1");
  EXPECT_EQ(stored("GridRounding"), "0");
  EXPECT_EQ(stored("Resample"), "1");
}

TEST_F(PrefTest, ApplyStoresAndAppliesTheFields) {
  PrefForm& form = openPrefs();
  // The word is accepted in lower case too. It is stored as -1, and the left axis then gets an
  // increment of 1.
  form.lefttxt().setText("auto");
  form.Bottomtxt().setText("5");
  form.AVGtxt().setText("3");
  form.hspottxt().setText("12");
  form.rndchk().setChecked(true);
  form.chkResample().setChecked(false);
  QTest::mouseClick(&form.ApplyBtn(), Qt::LeftButton);
  EXPECT_EQ(stored("Laxis"), "-1");
  EXPECT_EQ(stored("Baxis"), "5");
  EXPECT_EQ(stored("EndPointAvg"), "3");
  EXPECT_EQ(stored("GridRounding"), "1");
  EXPECT_EQ(stored("Resample"), "0");
  EXPECT_EQ(getProperty(control(), "HotspotSize").toLong(), 12);
  EXPECT_EQ(chart().leftAxis().settings->increment, 1);
  EXPECT_EQ(chart().bottomAxis().settings->increment, 5);
  EXPECT_TRUE(chart().bottomAxis().settings->labels.roundFirstLabel);
  EXPECT_EQ(globals().leftGrid, -1);
}

TEST_F(PrefTest, ABadAxisFieldIsReportedAndTheRestApplied) {
  PrefForm& form = openPrefs();
  form.Bottomtxt().setText("x");
  form.lefttxt().setText("40");
  form.rndchk().setChecked(true);
  // The message appears during the click, so its answer must be queued first.
  dialogs.expectMsgBox("The value you placed in the bottom axis density field is invalid.  Update aborted.", ui::vbOK);
  QTest::mouseClick(&form.ApplyBtn(), Qt::LeftButton);
  // Only the bad field is left out. The left axis and the rounding are still stored by the same
  // click.
  EXPECT_EQ(stored("Baxis"), "<none>");
  EXPECT_EQ(stored("Laxis"), "40");
  EXPECT_EQ(stored("GridRounding"), "1");
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(PrefTest, ABadHotSpotStopsApply) {
  PrefForm& form = openPrefs();
  // One value above the range, one below it, one that is no number and one that is not whole.
  for (const char* bad : {"25", "0", "x", "2.5"}) {
    form.hspottxt().setText(bad);
    // The box is ticked in each round so that the stored "0", written when the form opened, shows
    // that Apply stopped before saving it.
    form.rndchk().setChecked(true);
    dialogs.expectMsgBox("The hot spot size must be a whole number from 1 to 20.", ui::vbOK);
    QTest::mouseClick(&form.ApplyBtn(), Qt::LeftButton);
    EXPECT_EQ(stored("GridRounding"), "0") << bad;
    EXPECT_EQ(getProperty(control(), "HotspotSize").toLong(), 8) << bad;
  }
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(PrefTest, TheColourButtonsTakeTheSelectorsChoice) {
  // Known starting colours are needed because the Close case below expects the peak colour to be
  // 255 still.
  globals().lineColours = {65535, 255};
  PrefForm& form = openPrefs();
  dialogs.expectForm("frm16Color", [](ui::ModalDialog& shown) {
    auto& selector = dynamic_cast<Color16Form&>(shown);
    // Choosing a swatch alone hands nothing back. The selector's Apply button passes the choice to
    // the preferences form, as the Close case shows.
    selector.swatches().setValue(12);
    selector.applyButton().click();
  });
  form.BGLineC().click();
  EXPECT_EQ(form.backgroundColour(), QBColorValue(12));
  dialogs.expectForm("frm16Color", [](ui::ModalDialog& shown) {
    auto& selector = dynamic_cast<Color16Form&>(shown);
    selector.swatches().setValue(3);
    selector.closeButton().click();
  });
  form.PeakLineCmd().click();
  EXPECT_EQ(form.peakColour(), 255) << "Close keeps the swatch";
  dialogs.expectForm("frm16Color",
                     [](ui::ModalDialog& shown) { dynamic_cast<Color16Form&>(shown).applyButton().click(); });
  form.PeakLineCmd().click();
  EXPECT_EQ(form.peakColour(), QBColorValue(0)) << "Apply without a choice is black";
  // The group is bound before Apply is clicked, so its series already exists and has to be
  // recoloured by that click.
  auto spectrum = shown(twoPeaks());
  auto group = fitted(spectrum.get());
  bindGroup(spectrum.get(), group.get());
  form.ApplyBtn().click();
  // Until this Apply the chosen colours were held by the form only.
  EXPECT_EQ(globals().lineColours.background, QBColorValue(12));
  EXPECT_EQ(seriesOf(group.get()).style->colour, QBColorValue(12)) << "PKCGColorChange ran";
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(PrefTest, TheColourDialogKeepsAColourOutsideThePalette) {
  auto spectrum = shown(twoPeaks());
  auto properties = objectOf(spectrum.get(), "Properties");
  // 12345 matches none of the palette's colours, so the selector must show no choice, which is -1.
  setEntry(spectrum.get(), "Color", Variant(12345L));
  makeCurrent(1);
  dialogs.expectForm("frmColor", [](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<ColorForm&>(shown);
    EXPECT_EQ(form.colours().value(), -1);
    EXPECT_EQ(form.lineStyles().value(), 0);
    // Only the line style is changed. Apply must then write the style and leave the colour at
    // 12345.
    form.lineStyles().setValue(4);
    form.applyButton().click();
    // Apply leaves the dialog open, and Close is what ends its modal run.
    form.closeButton().click();
  });
  // The first visit goes through the chart's menu and the second through the toolbar's mnucolor
  // tool. Both must act on the current spectrum.
  surface().pop1().item(0)->trigger();
  EXPECT_EQ(callMethod(properties.get(), "Item", {Variant("Color")}).toLong(), 12345);
  EXPECT_EQ(callMethod(properties.get(), "Item", {Variant("LineStyle")}).toLong(), 4);
  dialogs.expectForm("frmColor", [](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<ColorForm&>(shown);
    EXPECT_EQ(form.lineStyles().option(4)->text(), "Dash Dot Dot");
    form.colours().setValue(9);
    form.applyButton().click();
    form.closeButton().click();
  });
  callMethod(
      control(), "ActiveBar1_Click",
      {Variant(objectOf(objectOf(getProperty(control(), "MDocBar").pdispVal, "Bands", {Variant("mnuGBand")}).get(),
                        "Tools", {Variant("mnucolor")})
                   .get())});
  EXPECT_EQ(callMethod(properties.get(), "Item", {Variant("Color")}).toLong(), QBColorValue(9));
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(PrefTest, TheThreeDViewFollowsItsBars) {
  chart().aspect.change([](chart::Aspect& aspect) {
    aspect.zoom = 120;
    aspect.rotation = 300;
    aspect.elevation = 10;  // outside the bar's range
  });
  show3DForm(object().sharedSpectrumChart(), nullptr);
  auto& form = dynamic_cast<View3DForm&>(*ui::forms().find("frm3D"));
  EXPECT_EQ(form.windowTitle(), "3D View Properties");
  EXPECT_EQ(form.zoomBar().value(), 120);
  EXPECT_EQ(form.rotationBar().value(), 300);
  EXPECT_EQ(form.elevationBar().value(), 270) << "a value out of range leaves the bar";
  // Opening the form must not write the bar's 270 back to the chart, which keeps its 10.
  EXPECT_EQ(chart().aspect->elevation, 10);
  form.perspectiveBar().setValue(90);
  // A moved bar changes the chart at once, with no Apply step.
  EXPECT_EQ(chart().aspect->perspective, 90);
  EXPECT_EQ(form.zoomBar().largeChange(), 5);
  form.doneButton().click();
  // Pending events are run first so that the closing of the form can finish before it is looked
  // for.
  QApplication::processEvents();
  EXPECT_FALSE(ui::isFormLoaded("frm3D"));
}

}  // namespace
}  // namespace viewer::test
