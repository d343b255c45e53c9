/*
 * Asks for the institution and the instrument model when they are not yet stored. The caller fills
 * the boxes with Pram, shows the form, then reads the cancel state and the two texts. Each edit is
 * copied to a member at once, so the answers do not have to be collected when a button is pressed.
 */
#include "vornexport/frmInstrumentInfo.h"

#include <QShortcut>

#include "ui/SlotGuard.h"

namespace vornexport {
namespace {

constexpr const char* kExplanation =
    "The following information will be part of the exported data.  This information is not currently available.  "
    "Please enter information and click next.  Your will not be asked for this information again.  Future changes "
    "can be made in \"Setup Vorn\".";

}  // namespace

frmInstrumentInfo::frmInstrumentInfo() : ui::Form("frmInstrumentInfo") {
  setWindowTitle("Instrument Information ");
  setFixedSize(420, 220);
  Label1 = new QLabel(kExplanation, this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Label1->setGeometry(12, 8, 396, 80);
  lblInstitution = new QLabel("Institution that owns Vorn:", this);
  lblInstitution->setGeometry(12, 100, 170, 20);
  txtInstitution = new ui::TextBox(this);
  txtInstitution->setObjectName("txtInstitution");
  txtInstitution->setGeometry(186, 98, 222, 22);
  lblModel = new QLabel("Vorn Make and Model:", this);
  lblModel->setGeometry(12, 132, 170, 20);
  txtModel = new ui::TextBox(this);
  txtModel->setObjectName("txtModel");
  txtModel->setGeometry(186, 130, 222, 22);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdCancel->setGeometry(222, 178, 90, 28);
  cmdNext = new QPushButton("Next", this);
  cmdNext->setObjectName("cmdNext");
  cmdNext->setGeometry(318, 178, 90, 28);

  // Connected before Pram can run, so the texts it puts in the boxes reach the members too, and a
  // value the user leaves alone still comes back.
  connect(txtInstitution, &QLineEdit::textChanged, this,
          [this](const QString& text) { institution_ = text.toStdString(); });
  connect(txtModel, &QLineEdit::textChanged, this, [this](const QString& text) { model_ = text.toStdString(); });
  // Only Cancel sets the state to "exit"; the caller takes that value as the sign to store
  // nothing.
  connect(cmdCancel, &QPushButton::clicked, this, ui::guarded([this] {
            state_ = "exit";
            hide();
          }));
  // The state is left as it was, which is how Next differs from Cancel for the caller.
  connect(cmdNext, &QPushButton::clicked, this, ui::guarded([this] { unload(); }));
  // Escape clicks the button instead of repeating its work, so both take the same path.
  connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, cmdCancel, &QPushButton::click);
}

void frmInstrumentInfo::Pram(const std::string& institution, const std::string& model) {
  txtInstitution->setText(QString::fromStdString(institution));
  txtModel->setText(QString::fromStdString(model));
}

}  // namespace vornexport
