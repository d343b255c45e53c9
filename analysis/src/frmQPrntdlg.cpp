/*
 * Builds the quick print form in code and carries its values between the widgets and a
 * QPrintSettings. formLoad puts the stored settings of the folder into the widgets; a click on
 * Print reads the widgets back, saves the values and hands the same copy to the page callback.
 * Both callbacks come from the creator, so the form itself knows nothing of the page or the
 * designer.
 */
#include "frmQPrntdlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <system_error>

#include "ui/DialogService.h"
#include "ui/SlotGuard.h"

namespace analysis {
namespace {

// Gives back the pointer it was handed, with its concrete type, so a widget is created, named and
// stored in one expression.
template <class Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

frmQPrntdlg::frmQPrntdlg(std::filesystem::path folder, std::function<void(const QPrintSettings&)> showPage,
                         std::function<void()> advanced)
    : ui::Form("frmQPrntdlg"),
      folder_(std::move(folder)),
      showPage_(std::move(showPage)),
      advanced_(std::move(advanced)) {
  setWindowTitle("Quick Print Dialog");
  auto* layout = new QVBoxLayout(this);
  Shead = named(new QCheckBox("Company Info", this), "Shead");
  SGraphic = named(new QCheckBox("Show Spectrum Graphic", this), "SGraphic");
  Sparms = named(new QCheckBox("Show Spectrum Parameters", this), "Sparms");
  SData = named(new QCheckBox("Show Spectrum Data", this), "SData");
  for (QCheckBox* box : {Shead, SGraphic, Sparms, SData}) layout->addWidget(box);
  auto* texts = new QFormLayout;
  CompanyName = named(new QLineEdit(this), "CompanyName");
  InfoLine1 = named(new QLineEdit(this), "InfoLine1");
  infoline2 = named(new QLineEdit(this), "infoline2");
  texts->addRow("Company Name", CompanyName);
  texts->addRow("Info Line 1", InfoLine1);
  texts->addRow("Info Line 2", infoline2);
  layout->addLayout(texts);
  auto* buttons = new QHBoxLayout;
  PrintBtn = named(new QPushButton("Print", this), "PrintBtn");
  BtnAdvanced = named(new QPushButton("Advanced Print", this), "BtnAdvanced");
  buttons->addWidget(PrintBtn);
  buttons->addWidget(BtnAdvanced);
  layout->addLayout(buttons);
  connect(PrintBtn, &QPushButton::clicked, this, ui::guarded([this] { print(); }));
  connect(BtnAdvanced, &QPushButton::clicked, this, ui::guarded([this] { advanced_(); }));
}

void frmQPrntdlg::formLoad() { SetSettings(LoadQPrint(folder_)); }

QPrintSettings frmQPrntdlg::Settings() const {
  // The values go in by position, so this order must follow the members of QPrintSettings: the
  // data flag is second here but last on screen. Two flags swapped would still compile.
  return {Shead->isChecked(),
          SData->isChecked(),
          SGraphic->isChecked(),
          Sparms->isChecked(),
          CompanyName->text().toStdString(),
          InfoLine1->text().toStdString(),
          infoline2->text().toStdString()};
}

void frmQPrntdlg::SetSettings(const QPrintSettings& settings) {
  Shead->setChecked(settings.companyHeader);
  SData->setChecked(settings.spectrumData);
  SGraphic->setChecked(settings.spectrumGraphic);
  Sparms->setChecked(settings.spectrumParms);
  CompanyName->setText(QString::fromStdString(settings.companyName));
  InfoLine1->setText(QString::fromStdString(settings.infoLine1));
  infoline2->setText(QString::fromStdString(settings.infoLine2));
}

void frmQPrntdlg::print() {
  const QPrintSettings settings = Settings();
  try {
    // Only a std::system_error is turned into a warning, after which the page is still shown with
    // the values on screen. Another kind of exception leaves here, and showPage_ is not called.
    SaveQPrint(folder_, settings);
  } catch (const std::system_error& error) {
    ui::msgBox("The quick print settings could not be saved to " + QPrintFile(folder_).string() + ": " +
                   error.code().message() + ".",
               ui::vbExclamation);
  }
  showPage_(settings);
}

}  // namespace analysis
