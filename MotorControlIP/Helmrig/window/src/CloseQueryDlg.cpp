/*
 * Builds the dialog that asks whether to hide the joystick program or end it, and turns each
 * button into the modal result that FormPrompts::askClose evaluates.
 */
#include "helmrigwindow/CloseQueryDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace helmrig {

TCloseQueryDlg::TCloseQueryDlg(QWidget* owner)
    : ui::ModalForm(owner, "CloseQueryDlg", "Close Confirmation Dialog"),
      Title(new QLabel("Joystick Motor Control Program", this)),
      Text(new QLabel(
          "Closing this program means the joystick will no longer drive the stage. Hiding the program will leave "
          "it run in the background, accessible through its tray icon. Please indicate your choice below.",
          this)),
      OKBtn(new QPushButton("Hide", this)),
      CancelBtn(new QPushButton("Close", this)) {
  // Names the title bar's parts explicitly, keeping a close box beside the two buttons.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QFont bold = Title->font();
  bold.setBold(true);
  Title->setFont(bold);
  Text->setWordWrap(true);
  auto* hidePicture = new QLabel(this);
  hidePicture->setPixmap(style()->standardIcon(QStyle::SP_TitleBarMinButton).pixmap(32));
  auto* closePicture = new QLabel(this);
  closePicture->setPixmap(style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(32));
  OKBtn->setObjectName("OKBtn");
  // Enter chooses Hide, so a hasty key press leaves the joystick driving the stage.
  OKBtn->setDefault(true);
  CancelBtn->setObjectName("CancelBtn");
  // askClose takes mrNo as Hide and any other result as Close, so this value must stay distinct
  // from the one below.
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(ui::mrNo); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });

  // Two columns: each picture sits above the button it explains, and the title and text span both.
  auto* layout = new QGridLayout(this);
  layout->addWidget(Title, 0, 0, 1, 2);
  layout->addWidget(Text, 1, 0, 1, 2);
  layout->addWidget(hidePicture, 2, 0, Qt::AlignCenter);
  layout->addWidget(closePicture, 2, 1, Qt::AlignCenter);
  layout->addWidget(OKBtn, 3, 0);
  layout->addWidget(CancelBtn, 3, 1);
  resize(360, 200);
}

}  // namespace helmrig
