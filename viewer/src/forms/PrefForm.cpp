/*
 * Builds a tabbed preferences dialog, fills it from stored settings and, on Apply, writes them
 * back and passes them to the running viewer. formLoad reads the line colours from the program
 * database and the rest through readSetting, putting a default in place of what is missing. The
 * colour buttons change only the held colours and their swatches; apply stores those together with
 * the fields. The control and the chart are handed over after the form is shown, so apply tests
 * each before using it.
 */
#include "PrefForm.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <cmath>

#include "Color16Form.h"
#include "ProgramDatabase.h"
#include "StartupSettings.h"
#include "ViewCtlObject.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"

namespace viewer {
namespace {

// The constructor names the form with this constant and showPrefForm defines and loads it under
// the same one, which keeps the two in step.
constexpr const char* kName = "frmPref";

// The field's number, or none when it holds no number.
std::optional<double> numberIn(const QLineEdit& field) {
  const std::string text = field.text().trimmed().toStdString();
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The number must use up the whole text: "12" gives 12, while "12a" stops at the "a" and gives
  // none. strtod also takes "inf" and "nan", so the finite test is needed to turn those away.
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The owner becomes the field's Qt parent and frees it, so callers keep the returned pointer
// without deleting it.
QLineEdit* addField(QFormLayout& form, const char* label, const char* name, QWidget* owner) {
  auto* field = new QLineEdit(owner);
  field->setObjectName(name);
  form.addRow(label, field);
  return field;
}

}  // namespace

PrefForm::PrefForm() : ui::Form(kName), tabs_(new QTabWidget(this)) {
  setWindowTitle("User Preferences");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  tabs_->setObjectName("SSTab1");

  // The pages are made without a parent; addTab below hands them to the tab widget, which then
  // owns them.
  auto* colours = new QWidget;
  auto* colourForm = new QFormLayout(colours);
  backgroundSwatch_ = new QLabel(colours);
  backgroundSwatch_->setObjectName("bgLineTxt");
  backgroundButton_ = new QPushButton("...", colours);
  backgroundButton_->setObjectName("BGLineC");
  colourForm->addRow("Back Ground Line Color:", backgroundSwatch_);
  colourForm->addRow("", backgroundButton_);
  peakSwatch_ = new QLabel(colours);
  peakSwatch_->setObjectName("PeakCTxt");
  peakButton_ = new QPushButton("...", colours);
  peakButton_->setObjectName("PeakLineCmd");
  colourForm->addRow("Peak Line Color:", peakSwatch_);
  colourForm->addRow("", peakButton_);

  auto* grid = new QWidget;
  auto* gridForm = new QFormLayout(grid);
  left_ = addField(*gridForm, "Left Axis Grid Increment", "lefttxt", grid);
  bottom_ = addField(*gridForm, "Bottom Axis Grid Increment", "Bottomtxt", grid);
  rounding_ = new QCheckBox("Show whole numbers for X axis", grid);
  rounding_->setObjectName("rndchk");
  resample_ = new QCheckBox("Spectrum alignment", grid);
  resample_->setObjectName("chkResample");
  resample_->setToolTip("Turns resampling of secondary spectrum on/off");
  gridForm->addRow(rounding_);
  gridForm->addRow(resample_);

  auto* averaging = new QWidget;
  auto* averagingForm = new QFormLayout(averaging);
  average_ = addField(*averagingForm, "End Point Averaging:", "AVGtxt", averaging);

  auto* endPoints = new QWidget;
  auto* endPointForm = new QFormLayout(endPoints);
  endPointForm->addRow(new QLabel(
      "Hot Spot area size around selection points. (ie. Annotations, lines, peaks) Acceptable values are 1 to 20.",
      endPoints));
  hotspot_ = addField(*endPointForm, "", "hspottxt", endPoints);

  tabs_->addTab(colours, "Colors");
  tabs_->addTab(grid, "Grid ");
  tabs_->addTab(averaging, "Averaging");
  tabs_->addTab(endPoints, "End Points");
  // Index 1 is the grid page, so the dialog opens there and not on the colours. Adding a tab
  // before it would shift this index.
  tabs_->setCurrentIndex(1);

  apply_ = new QPushButton("&Apply", this);
  apply_->setObjectName("ApplyBtn");
  exit_ = new QPushButton("&Exit", this);
  exit_->setObjectName("CancelBtn");
  layout->addWidget(apply_);
  layout->addWidget(exit_);
  connect(apply_, &QPushButton::clicked, this, [this] { ui::runGuarded([&] { apply(); }); });
  connect(exit_, &QPushButton::clicked, this, [this] { unload(); });
  // The member is passed by reference, so a choice changes background_ at once, but nothing is
  // stored until apply runs.
  connect(backgroundButton_, &QPushButton::clicked, this,
          [this] { ui::runGuarded([&] { chooseColour(background_, *backgroundSwatch_); }); });
  connect(peakButton_, &QPushButton::clicked, this,
          [this] { ui::runGuarded([&] { chooseColour(peak_, *peakSwatch_); }); });
}

// The colour holds red in its low byte, then green, then blue, while the style sheet wants red
// first. 65535 is 0x00FFFF, so it gives ff, ff and 00, that is #ffff00; 255 gives #ff0000. Padding
// to two digits keeps a small byte from shortening the string.
void PrefForm::paint(QLabel& swatch, std::int32_t colour) {
  swatch.setStyleSheet(QString("background-color: #%1%2%3")
                           .arg(colour & 0xFF, 2, 16, QChar('0'))
                           .arg((colour >> 8) & 0xFF, 2, 16, QChar('0'))
                           .arg((colour >> 16) & 0xFF, 2, 16, QChar('0')));
}

void PrefForm::formLoad() {
  // Without a program database the colours already held stay, at first the initial values in the
  // class.
  if (globals().programDb) {
    const LineColours colours = readLineColours(*globals().programDb);
    background_ = colours.background;
    peak_ = colours.peak;
  }
  paint(*backgroundSwatch_, background_);
  paint(*peakSwatch_, peak_);
  // Both axes keep -1 for "Auto". A missing setting, a text that is no number and a stored "0" all
  // come out as 0 and are turned into -1, so they show as "Auto" too; "10" shows as 10.
  for (auto [field, key] : {std::pair{left_, "Laxis"}, std::pair{bottom_, "Baxis"}}) {
    const std::string text = readSetting(key);
    long value = 0;
    if (!text.empty()) value = std::lround(std::strtod(text.c_str(), nullptr));
    if (value == 0) value = -1;
    field->setText(value == -1 ? "Auto" : QString::number(value));
  }
  // A missing setting is written back as "1". A stored text that is no number is replaced only in
  // the field, and the setting keeps it until apply.
  std::string average = readSetting("EndPointAvg");
  if (average.empty()) {
    average = "1";
    writeSetting("EndPointAvg", "1");
  }
  average_->setText(QString::fromStdString(average));
  if (!numberIn(*average_)) average_->setText("1");
  const std::string hotspot = readSetting("Hspot");
  if (hotspot.empty()) writeSetting("Hspot", "8");
  // A stored "0" is shown as 8 but not rewritten here; only a missing setting is.
  hotspot_->setText(hotspot.empty() || hotspot == "0" ? "8" : QString::fromStdString(hotspot));
  std::string rounding = readSetting("GridRounding");
  if (rounding.empty()) {
    rounding = "0";
    writeSetting("GridRounding", "0");
  }
  // Only the exact text "1" checks the box; other stored text leaves it clear.
  rounding_->setChecked(rounding == "1");
  std::string resample = readSetting("Resample");
  if (resample.empty()) {
    resample = "1";
    writeSetting("Resample", "1");
  }
  resample_->setChecked(resample == "1");
}

// Runs the colour selector modally, so the code after show already sees the user's answer.
// Cancelling leaves both the colour and the swatch as they were. The choice is read before unload,
// while the selector is still loaded.
void PrefForm::chooseColour(std::int32_t& colour, QLabel& swatch) {
  auto& selector = dynamic_cast<Color16Form&>(ui::forms().load("frm16Color"));
  selector.show(true, this);
  if (!selector.cancelled()) {
    colour = selector.selColor();
    paint(swatch, colour);
  }
  selector.unload();
}

// "Auto", in either case, stores "-1" but returns 1, so a caller must look at the stored text to
// tell it from a typed 1. A number is stored as typed and returned without its fraction: "5.8"
// stores "5.8" and returns 5. A bad field stores nothing.
std::optional<double> PrefForm::axisField(QLineEdit& field, const char* key, const char* message) {
  if (ui::equalNoCase(field.text().trimmed().toStdString(), "Auto")) {
    writeSetting(key, "-1");
    return 1.0;
  }
  const auto number = numberIn(field);
  if (!number) {
    ui::msgBox(message);
    return std::nullopt;
  }
  writeSetting(key, field.text().trimmed().toStdString());
  return std::trunc(*number);
}

// Works through the settings one after another, not as a single transaction: a refused axis or
// averaging field gives its message and the next setting is still handled. What has been stored
// before a refusal stays stored.
void PrefForm::apply() {
  ViewCtlObject* control = viewerOf(control_);
  if (globals().programDb) writeLineColours(*globals().programDb, {background_, peak_});
  // The global colours are set before the control is told of the change.
  globals().lineColours = {background_, peak_};
  if (control) control->pkcgColorChange();
  const auto bottom = axisField(*bottom_, "Baxis",
                                "The value you placed in the bottom axis density field is invalid.  Update aborted.");
  if (bottom) {
    // Reads back what axisField has just stored, since its result alone does not show "Auto". For
    // "Auto" the global becomes -1 while the axis below gets an increment of 1; for "5.8" both get
    // 5.
    globals().bottomGrid = static_cast<std::int16_t>(readSetting("Baxis") == "-1" ? -1 : *bottom);
    if (chart_) chart_->bottomAxis().settings.change([&](chart::AxisSettings& axis) { axis.increment = *bottom; });
  }
  const auto left =
      axisField(*left_, "Laxis", "The value you placed in the left axis density field is invalid.  Update aborted.");
  if (left) {
    globals().leftGrid = static_cast<std::int16_t>(readSetting("Laxis") == "-1" ? -1 : *left);
    if (chart_) chart_->leftAxis().settings.change([&](chart::AxisSettings& axis) { axis.increment = *left; });
  }
  if (numberIn(*average_))
    writeSetting("EndPointAvg", average_->text().trimmed().toStdString());
  else
    ui::msgBox("The end point averaging field must be a valid number.  The averaging was not changed.");
  const auto hotspot = numberIn(*hotspot_);
  // The test is on the value, not on its spelling: "8.0" passes, "8.5", "0" and "21" do not. It
  // comes before the cast to SHORT below, which therefore loses nothing.
  if (!hotspot || *hotspot != std::trunc(*hotspot) || *hotspot < 1 || *hotspot > 20) {
    ui::msgBox("The hot spot size must be a whole number from 1 to 20.  The hot spot was not changed.");
    return;
  }
  writeSetting("Hspot", hotspot_->text().trimmed().toStdString());
  if (control) control->setHotspotSize(static_cast<SHORT>(*hotspot));
  writeSetting("GridRounding", rounding_->isChecked() ? "1" : "0");
  // The first-label rounding reaches the chart at once, while the resample choice below is only
  // stored.
  if (chart_)
    chart_->bottomAxis().settings.change(
        [&](chart::AxisSettings& axis) { axis.labels.roundFirstLabel = rounding_->isChecked(); });
  writeSetting("Resample", resample_->isChecked() ? "1" : "0");
}

void showPrefForm(const ViewerLink& control, std::shared_ptr<chart::Chart> chart, QWidget* owner) {
  // Both names are defined before any load, because the colour buttons later load "frm16Color" by
  // name. The form is modeless, so show returns and the control and chart are set straight after
  // it.
  ui::forms().define(kName, [] { return new PrefForm; });
  ui::forms().define("frm16Color", [] { return new Color16Form; });
  auto& form = dynamic_cast<PrefForm&>(ui::forms().load(kName));
  form.show(false, owner);
  form.setGsc(control);
  form.setGSControl(std::move(chart));
}

}  // namespace viewer
