/*
 * Loads the capture settings from three registry keys into a tabbed form and writes them back on
 * Update. Choosing a source loads its energy, filter and fractions and then runs the filter rules,
 * which can replace the filter with None. formLoad goes through the same path for the stored
 * source and remembers the reference energy and supply it found. update first asks refusal, then
 * writes, and compares with the remembered values to decide whether to ask for a restart.
 */
#include "vorninstrument/frmRegistry.h"

#include <QSignalBlocker>

#include "ui/PlacedControls.h"
#include "ui/SlotGuard.h"
#include "registry/Key.h"
#include "ui/ColourNumbers.h"
#include "ui/DialogService.h"
#include "vb/Colours.h"
#include "vb/Conversions.h"
#include "vorncore/RegistryValue.h"
#include "vorncore/XrayConf.h"
#include "vorninstrument/PanelTexts.h"
#include "vorninstrument/Signature.h"

namespace vorninstrument {
namespace {

using namespace vorncore;

// Sources are stored by name and looked up here, so the order affects just the list. "ISS" can be
// picked, but refusal turns it down.
const QStringList kSources = {"Ag", "Al", "Mg", "Mo", "Si", "Ti", "Zr", "HeI", "HeII", "ISS"};
// The values are the positions in cmbFilter and also the filter modes passed to and from XrayConf,
// so the three must keep the same order.
enum Filter { kMonochromator, kNone, kFoil };

std::string text(const QComboBox* box) { return box->currentText().toStdString(); }
std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// A stored integer, or `fallback` when missing or not a number.
long storedNumber(const registry::Key& key, const char* name, long fallback = 0) {
  const std::string stored = readText(key, name);
  // Going through a double lets text such as "2.0" be read as 2. Empty text is not numeric and
  // gives the fallback.
  return vb::IsNumeric(stored) ? vb::CLng(vb::CDbl(stored)) : fallback;
}

void select(QComboBox* box, long position) {
  // A position outside the list clears the selection instead of picking a wrong entry. For the
  // filter, spot controller and lens, refusal then asks for a choice.
  box->setCurrentIndex(position >= 0 && position < box->count() ? static_cast<int>(position) : -1);
}

void tint(ui::TextBox* box, vb::Colour colour) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, ui::colourOf(colour));
  box->setPalette(palette);
}

// Two decimals, so 0.456 shows as 0.46. update reads the boxes back, which means the rounded
// number is what gets stored.
QString fraction(double value) { return QString::fromStdString(vb::CStr(vb::Round(value, 2))); }

}  // namespace

frmRegistry::frmRegistry() : ui::Form("frmRegistry") {
  using namespace ui::controls;
  setWindowTitle("Capture Settings");
  resize(8400, 6000);
  TabStrip1 = placed(new ui::TabStrip(this), "TabStrip1", {8, 8, 544, 24});
  for (const char* tab : {"Detector", "X-Rays", "Spectrometer"}) TabStrip1->addTab(tab);
  // The three frames share one rectangle, so showPanel must hide the others before it shows one.
  for (std::size_t i = 0; i < Frame1.size(); ++i) {
    Frame1[i] = placed(new QFrame(this), "Frame1", {8, 32, 544, 320});
    Frame1[i]->setFrameShape(QFrame::Box);
  }

  QFrame* detector = Frame1[0];
  // The array order is not the screen order: index 1, the signature switch, stands at the top.
  // formLoad and update rely on the indices.
  Check1[1] = checkBox(detector, "Check1_1", "Signiture Correction ON", {16, 16, 240, 22});
  Check1[0] = checkBox(detector, "Check1_0", "Dither", {16, 44, 240, 22});
  Check1[2] = checkBox(detector, "Check1_2", "Horizontal Linerization", {16, 72, 240, 22});
  label(detector, "Label1", "Signature File Path:", {16, 112, 130, 20});
  spathtxt = textBox(detector, "spathtxt", {150, 110, 380, 22});

  QFrame* xrays = Frame1[1];
  label(xrays, "lblSource", "Source Type", {16, 16, 110, 20});
  cmbSourceElem = comboBox(xrays, "cmbSourceElem", kSources, {130, 14, 120, 22});
  cmbSourceElem->setPlaceholderText("Source");
  label(xrays, "lblRefEng", "Reference Energy", {270, 16, 120, 20});
  txtRefEng = textBox(xrays, "txtRefEng", {400, 14, 120, 22});
  // Text that is not a number on purpose or not, it makes refusal stop an update as long as no
  // source has filled in an energy.
  txtRefEng->setText("Ref Energy");
  txtRefEng->setReadOnly(true);
  tint(txtRefEng, vb::vbButtonFace);
  label(xrays, "lblFilter", "Filter", {16, 48, 110, 20});
  cmbFilter = comboBox(xrays, "cmbFilter", {"Monochromator", "None", "Foil"}, {130, 46, 120, 22});
  cmbFilter->setPlaceholderText("Xray Filter");
  label(xrays, "lblSpot", "Spot controller", {270, 48, 120, 20});
  cmbSpotCont = comboBox(xrays, "cmbSpotCont", {"Other", "Q43 Spot", "Q43 Line/Spot", "Q85 Spot", "Q85 Line/Spot"},
                         {400, 46, 120, 22});
  cmbSpotCont->setPlaceholderText("Xray Controler");
  label(xrays, "lblSatHeading", "Satellite Subtraction Parameters", {16, 84, 300, 20});
  label(xrays, "lblSatColumns", "  Satellite         Offset         Amplitude       Filter Transmission Fraction",
        {16, 106, 510, 20});
  lblSatName = label(xrays, "lblSatName", "Satellite Nm", {16, 128, 100, 150});
  lblSatOffset = label(xrays, "lblSatOffset", "BE Offset", {120, 128, 90, 150});
  lblSatAmp = label(xrays, "lblSatAmp", "Satellite Am", {214, 128, 90, 150});
  // Aligned at the top so that the texts of the three columns start on the same row.
  for (QLabel* column : {lblSatName, lblSatOffset, lblSatAmp}) column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label(xrays, "lblFractHeading", "     Near Pk           Far Pk", {320, 128, 200, 20});
  txtFractNear = textBox(xrays, "txtFractNear", {330, 150, 80, 22});
  txtFractFar = textBox(xrays, "txtFractFar", {420, 150, 80, 22});
  txtFractNear->setText("1.0");
  txtFractFar->setText("1.0");

  QFrame* spectrometer = Frame1[2];
  label(spectrometer, "lblSpecPw", "Spectrometer Power Supply", {16, 16, 180, 20});
  cmbSpecPw = comboBox(spectrometer, "cmbSpecPw",
                       {"Q41, Q41B", "Q46 - 0 to 300V", "Q46 - 0 to 1600V", "Q46 - 0 to 3200V"}, {200, 14, 200, 22});
  label(spectrometer, "lblLens", "Lens Type", {16, 48, 180, 20});
  cmbLens = comboBox(spectrometer, "cmbLens", {"Standard Lens", "Magnetic Immersion Lens", "Small Area Lens"},
                     {200, 46, 200, 22});

  UpdateBtn = button(this, "UpdateBtn", "&Update", {368, 360, 88, 28});
  CancelBtn = button(this, "CancelBtn", "&Cancel", {464, 360, 88, 28});

  connect(TabStrip1, &ui::TabStrip::click, this, [this] { showPanel(); });
  // activated fires when the user picks an entry, not on setCurrentIndex. Code that sets these
  // boxes has to call chooseSource or chooseFilter itself, and chooseFilter can change its own box
  // without being entered again.
  connect(cmbSourceElem, &QComboBox::activated, this, ui::guarded([this] { chooseSource(); }));
  connect(cmbFilter, &QComboBox::activated, this, ui::guarded([this] { chooseFilter(); }));
  connect(UpdateBtn, &QPushButton::clicked, this, ui::guarded([this] { update(); }));
  connect(CancelBtn, &QPushButton::clicked, this, [this] { unload(); });
}

// The configuration key must exist, or loading fails with an exception; the X-ray and driver keys
// are opened through create instead.
void frmRegistry::formLoad() {
  auto configuration = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
  if (!configuration) throw std::runtime_error("The configuration key is missing.");
  const std::string path = readText(*configuration, kSignaturePathValue);
  spathtxt->setText(QString::fromStdString(path.empty() ? defaultSignaturePath().string() : path));
  for (auto [box, name] : {std::pair{Check1[0], "Dither"}, std::pair{Check1[2], "HLin"}, std::pair{Check1[1], "Sig"}})
    box->setChecked(storedNumber(*configuration, name) == 1);

  auto xrays = registry::Key::create(HKEY_LOCAL_MACHINE, XrayConf::kXRayKey);
  std::string source = readText(xrays, "SourceType");
  // Without a stored source the defaults are written first, and the name is then read again from
  // the same key.
  if (source.empty()) {
    XrayConf::EnsureXRaySourceDefaults();
    source = readText(xrays, "SourceType");
  }
  TabStrip1->select(1);
  const int stored = kSources.indexOf(QString::fromStdString(source));
  if (stored >= 0) {
    cmbSourceElem->setCurrentIndex(stored);
    chooseSource();
  }
  // This also refreshes the shared value that the spot control form sets; a missing entry counts
  // as 0, "Other".
  SpotControllerType = storedNumber(xrays, "SpotType");
  // Must follow chooseSource, which fills the box. update compares against this displayed text,
  // not against the stored ReferenceEnergy.
  loadedRefEnergy_ = text(txtRefEng);
  select(cmbSpotCont, SpotControllerType);

  auto driver = registry::Key::create(HKEY_LOCAL_MACHINE, kDriverKey);
  select(cmbLens, storedNumber(driver, "LensType"));
  // The raw pair is kept besides the list position because update compares type and range, not
  // positions.
  loadedSupplyRange_ = static_cast<short>(storedNumber(driver, "SupplyRange"));
  loadedSupplyType_ = static_cast<short>(storedNumber(driver, "SupplyType"));
  select(cmbSpecPw, XrayConf::SupplySettingsToChoice(loadedSupplyType_, loadedSupplyRange_));
}

void frmRegistry::showPanel() {
  for (QFrame* frame : Frame1) frame->hide();
  // A negative selection, meaning no tab, falls back to the first frame.
  Frame1[static_cast<std::size_t>(std::max(TabStrip1->selected(), 0))]->show();
}

// The fraction boxes just turn grey here. They keep their text, and update still reads it.
void frmRegistry::clearSatellites() {
  tint(txtFractNear, vb::vbButtonFace);
  tint(txtFractFar, vb::vbButtonFace);
  for (QLabel* column : {lblSatName, lblSatOffset, lblSatAmp}) column->clear();
}

// Without kept fractions both boxes show 1.0, full transmission, while the loaded values stay
// untouched in their fields.
void frmRegistry::showFractions(bool kept) {
  txtFractNear->setText(kept ? fraction(nearFraction_) : "1.0");
  txtFractFar->setText(kept ? fraction(farFraction_) : "1.0");
}

void frmRegistry::chooseSource() {
  std::string source = text(cmbSourceElem);
  double energy = 0;
  short filterMode = kNone;
  satelliteConstants_ = XrayConf::LoadSourceSettings(source, energy, filterMode, nearFraction_, farFraction_);
  // When the first load finds no constants, the list is set again from source as the call left it,
  // and a second load decides. The blocker keeps the box silent meanwhile.
  if (!satelliteConstants_) {
    const QSignalBlocker quiet(cmbSourceElem);
    cmbSourceElem->setCurrentIndex(kSources.indexOf(QString::fromStdString(source)));
    satelliteConstants_ = XrayConf::LoadSourceSettings(source, energy, filterMode, nearFraction_, farFraction_);
  }
  txtRefEng->setText(QString::fromStdString(vb::CStr(energy)));
  clearSatellites();
  showFractions(satelliteConstants_);
  select(cmbFilter, filterMode);
  // select does not trigger the handler, so the filter rules are run by hand. A stored
  // monochromator with an Mg source, for example, brings up the message and ends as None.
  chooseFilter();
  // Asks the box rather than filterMode, because chooseFilter may just have replaced the filter.
  if (cmbFilter->currentIndex() == kFoil) {
    tint(txtFractNear, vb::vbWindowBackground);
    tint(txtFractFar, vb::vbWindowBackground);
  }
  std::string names, offsets, amplitudes;
  // The monochromator shows no satellites, so the columns stay as chooseFilter cleared them.
  if (cmbFilter->currentIndex() != kMonochromator && XrayConf::SatelliteLabels(source, names, offsets, amplitudes)) {
    lblSatName->setText(QString::fromStdString(names));
    lblSatOffset->setText(QString::fromStdString(offsets));
    lblSatAmp->setText(QString::fromStdString(amplitudes));
  }
}

void frmRegistry::chooseFilter() {
  clearSatellites();
  const std::string source = text(cmbSourceElem);
  if (cmbFilter->currentIndex() == kMonochromator) {
    // Aluminum with the monochromator is complete at this point, with grey boxes and empty
    // columns. Any other source falls back to None and goes on to show its satellites.
    if (source == "Al") return;
    ui::msgBox("Monochromator can only be selected for Aluminum source");
    cmbFilter->setCurrentIndex(kNone);
  }
  std::string names, offsets, amplitudes;
  const bool labelled = XrayConf::SatelliteLabels(source, names, offsets, amplitudes);
  lblSatName->setText(QString::fromStdString(names));
  lblSatOffset->setText(QString::fromStdString(offsets));
  lblSatAmp->setText(QString::fromStdString(amplitudes));
  // A source without satellite names can have no filter but None, and the message appears even if
  // None was what the user picked.
  if (names.empty()) {
    cmbFilter->setCurrentIndex(kNone);
    ui::msgBox("There are no Satellite values established for this element");
    return;
  }
  // With None the satellites stay visible, but the fraction boxes remain grey and keep their text.
  if (cmbFilter->currentIndex() != kFoil) return;
  if (!satelliteConstants_) {
    ui::msgBox("Foil filter not available.  Must have satellite constants.");
    cmbFilter->setCurrentIndex(kNone);
    return;
  }
  tint(txtFractNear, vb::vbWindowBackground);
  tint(txtFractFar, vb::vbWindowBackground);
  // Picking Foil puts the loaded fractions back and so replaces numbers typed before.
  showFractions(labelled);
}

// Returns the first obstacle found. The power supply is not among the checks, since update has a
// fallback for it.
std::string frmRegistry::refusal() const {
  if (cmbSourceElem->currentIndex() < 0 || text(cmbSourceElem) == "ISS") return "Choose the X-ray source.";
  if (!vb::IsNumeric(text(txtRefEng))) return "The reference energy is not known for this source.";
  if (cmbFilter->currentIndex() < 0) return "Choose the X-ray filter.";
  if (cmbSpotCont->currentIndex() < 0) return "Choose the spot controller.";
  if (cmbLens->currentIndex() < 0) return "Choose the lens type.";
  for (const ui::TextBox* box : {txtFractNear, txtFractFar})
    if (!vb::IsNumeric(text(box))) return "The transmission fraction \"" + text(box) + "\" is not a number.";
  return {};
}

void frmRegistry::update() {
  if (const std::string reason = refusal(); !reason.empty()) {
    ui::msgBox(reason + "  Nothing was updated.", ui::vbOKOnly | ui::vbExclamation);
    return;
  }
  const std::string source = text(cmbSourceElem);
  const auto filter = static_cast<short>(cmbFilter->currentIndex());
  // Built before the first write, so a failure while converting the fractions leaves the registry
  // as it was.
  const std::string group =
      XrayConf::ApplyFilterToGroupText(source, filter, vb::CDbl(text(txtFractNear)), vb::CDbl(text(txtFractFar)));
  short supplyType = 0;
  short supplyRange = 0;
  // A supply choice that cannot be translated, such as an empty selection, is stored as type 0 and
  // range 0.
  if (!XrayConf::SupplyChoiceToSettings(static_cast<short>(cmbSpecPw->currentIndex()), supplyType, supplyRange))
    supplyType = supplyRange = 0;

  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  configuration.writeString(kSignaturePathValue, text(spathtxt));
  // Flags are stored as 1 or 0, and formLoad ticks a box for exactly 1.
  configuration.writeDword("Dither", Check1[0]->isChecked() ? 1 : 0);
  configuration.writeDword("HLin", Check1[2]->isChecked() ? 1 : 0);
  configuration.writeDword("Sig", Check1[1]->isChecked() ? 1 : 0);
  configuration.writeString("ReferenceEnergy", text(txtRefEng));
  auto xrays = registry::Key::create(HKEY_LOCAL_MACHINE, XrayConf::kXRayKey);
  xrays.writeString("SourceType", source);
  xrays.writeDword("SpotType", static_cast<DWORD>(cmbSpotCont->currentIndex()));
  // Each source keeps its own settings under its own name: with "Al" chosen, the value "Al" is
  // replaced and those of the other sources stay.
  xrays.writeString(source, group);
  xrays.writeDword("XRays", static_cast<DWORD>(XrayConf::XRaySourceCode(source, filter)));
  auto driver = registry::Key::create(HKEY_LOCAL_MACHINE, kDriverKey);
  driver.writeDword("SupplyType", static_cast<DWORD>(supplyType));
  driver.writeDword("SupplyRange", static_cast<DWORD>(supplyRange));
  driver.writeDword("LensType", static_cast<DWORD>(cmbLens->currentIndex()));

  // Compared after everything is written, so the message concerns the running program and not the
  // stored values. Changes to the other settings close the form without it.
  if (text(txtRefEng) != loadedRefEnergy_ || supplyType != loadedSupplyType_ || supplyRange != loadedSupplyRange_)
    ui::msgBox(
        "The Reference Energy or Spectrometer Supply Configuration was changed.  The Registry must be "
        "updated.  Please close and restart this Capture program.  The Capture program must be re-opened "
        "using the Windows Start Menu.");
  unload();
}

}  // namespace vorninstrument
