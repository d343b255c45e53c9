/*
 * Shows which experiment is about to be exported and collects the user's choice of regions and
 * format. The caller fills it with prams, shows it, and afterwards reads the chosen state and the
 * region option. Every button, Cancel included, goes through choose, which records a text and
 * hides the form. The export form compares these texts literally to pick the exporter.
 */
#include "vornexport/frmSourceInfo.h"

#include "ui/SlotGuard.h"

namespace vornexport {
namespace {

// Makes a box that displays text without letting the user change it. The parent owns it, as Qt
// does with child widgets.
ui::TextBox* readOnlyBox(QWidget* parent, const char* name, QRect place) {
  auto* box = new ui::TextBox(parent);
  box->setObjectName(name);
  box->setGeometry(place);
  box->setLocked(true);
  return box;
}

// The buttons share one row and a width of 90, so lefts that are 102 apart, such as 12 and 114,
// leave a gap of 12.
QPushButton* formatButton(QWidget* parent, const char* name, const char* caption, int left) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(left, 24, 90, 28);
  return button;
}

}  // namespace

frmSourceInfo::frmSourceInfo() : ui::Form("frmSourceInfo") {
  setWindowTitle("Review Source Information - EXPORTER");
  setFixedSize(440, 300);
  fraSource = new QGroupBox("Active Experiment in Capture Viewer", this);
  fraSource->setGeometry(8, 8, 424, 110);
  lblSourcePrj = new QLabel("Source Project", fraSource);
  lblSourcePrj->setGeometry(10, 22, 150, 20);
  txtSourcePrj = readOnlyBox(fraSource, "txtSourcePrj", {164, 20, 250, 22});
  lblSourceExp = new QLabel("Source Experiment", fraSource);
  lblSourceExp->setGeometry(10, 50, 150, 20);
  txtSourceExp = readOnlyBox(fraSource, "txtSourceExp", {164, 48, 250, 22});
  lblSourceDesc = new QLabel("Experiment Description", fraSource);
  lblSourceDesc->setGeometry(10, 78, 150, 20);
  txtSourceDesc = readOnlyBox(fraSource, "txtSourceDesc", {164, 76, 250, 22});

  fraRegions = new QGroupBox("Region Control for Active Experiment", this);
  fraRegions->setGeometry(8, 126, 424, 80);
  // Index 0 is all regions and index 1 only the visible ones. Sharing a group box as parent makes
  // the two exclude each other.
  optRegAll[0] = new QRadioButton("All regions", fraRegions);
  optRegAll[0]->setGeometry(10, 24, 200, 20);
  optRegAll[1] = new QRadioButton("Only visible regions", fraRegions);
  optRegAll[1]->setGeometry(10, 50, 200, 20);
  for (int i = 0; i < 2; ++i) optRegAll[static_cast<std::size_t>(i)]->setObjectName(QString("optRegAll_%1").arg(i));
  optRegAll[0]->setChecked(true);
  // Stays disabled until prams has supplied an experiment.
  optRegAll[1]->setEnabled(false);

  fraFormat = new QGroupBox("Export Format", this);
  fraFormat->setGeometry(8, 214, 424, 66);
  cmdCancel = formatButton(fraFormat, "cmdCancel", "Cancel", 12);
  cmdVamas = formatButton(fraFormat, "cmdVamas", "VAMAS", 114);
  cmdExcel = formatButton(fraFormat, "cmdExcel", "EXCEL", 216);
  cmdFake = formatButton(fraFormat, "cmdFake", "Fakedata", 318);
  // The spelling and case of these four texts must match the comparisons in frmExp::Parameters; a
  // text unknown there exports nothing.
  connect(cmdCancel, &QPushButton::clicked, this, ui::guarded([this] { choose("exit"); }));
  connect(cmdVamas, &QPushButton::clicked, this, ui::guarded([this] { choose("Vamas"); }));
  connect(cmdExcel, &QPushButton::clicked, this, ui::guarded([this] { choose("Excel"); }));
  connect(cmdFake, &QPushButton::clicked, this, ui::guarded([this] { choose("fakedata"); }));
}

// The state given here remains the answer if the form goes away without a button being pressed;
// frmExp passes "exit", so that counts as a cancel.
void frmSourceInfo::prams(const std::string& state, const std::string& project, const std::string& experiment,
                          const std::string& description) {
  txtSourcePrj->setText(QString::fromStdString(project));
  txtSourceExp->setText(QString::fromStdString(experiment));
  txtSourceDesc->setText(QString::fromStdString(description));
  state_ = state;
  optRegAll[1]->setEnabled(true);
}

void frmSourceInfo::choose(const char* state) {
  state_ = state;
  // Hides and does not unload, since the caller still has to read the state and the region option
  // from the form.
  hide();
}

}  // namespace vornexport
