/*
 * Builds the missing-configuration window at fixed pixel positions, fills its list from the
 * dialog's lines and runs it modally. The dialog object keeps the save logic: the save button only
 * forwards to it, while OK accepts the window. declareForms registers a factory, so a
 * CfgMissingDlg can be shown without its caller naming this class.
 */
#include "controllerforms/CfgMissingForm.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include "ui/Fonts.h"
#include "ui/SlotGuard.h"

namespace controller {
namespace {

// List box rows of the form's item height.
class RowsOf13Pixels : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
  }
};

template <class Widget>
Widget* placed(Widget* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
  return widget;
}

}  // namespace

// Label1 reaches down to 8 + 52 = 60, past ListBox1's top at 56; ListBox1 is created later and so
// lies over it.
CfgMissingForm::CfgMissingForm(CfgMissingDlg& dialog, QWidget* owner)
    : QDialog(owner),
      Label1(placed(new QLabel(CfgMissingDlg::kLabel, this), 23, 8, 465, 52)),
      ListBox1(placed(new QListWidget(this), 23, 56, 465, 185)),
      SaveToFileButton(placed(new QPushButton("&Save List to File", this), 280, 256, 115, 25)),
      OKBtn(placed(new QPushButton("OK", this), 415, 256, 75, 25)),
      dialog_(dialog) {
  setObjectName(QString::fromStdString(dialog.name()));
  setWindowTitle(CfgMissingDlg::kCaption);
  setFont(ui::formFont());
  setFixedSize(510, 288);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // setItemDelegate takes no ownership, so the list box is made the delegate's parent and frees
  // it.
  ListBox1->setItemDelegate(new RowsOf13Pixels(ListBox1));
  for (const std::string& line : dialog.lines()) ListBox1->addItem(QString::fromStdString(line));
  // Otherwise this button would become the default while focused, and Return would save instead of
  // accepting.
  SaveToFileButton->setAutoDefault(false);
  OKBtn->setDefault(true);
  connect(SaveToFileButton, &QPushButton::clicked, this, ui::guarded([this] { dialog_.SaveToFileButtonClick(); }));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void CfgMissingForm::runModal(const std::function<void()>& onShown) {
  QRect frame(QPoint(), size());
  frame.moveCenter(screen()->availableGeometry().center());
  move(frame.topLeft());
  // Queued, so that it runs from the event loop exec() starts, with the window already up; a
  // direct call would run before that.
  if (onShown)
    QMetaObject::invokeMethod(
        this, [onShown] { ui::runGuarded(onShown); }, Qt::QueuedConnection);
  exec();
}

void declareForms() {
  ui::declareFormView("CfgMissingDlg", [](ui::ModalDialog& dialog) {
    return std::make_unique<CfgMissingForm>(dynamic_cast<CfgMissingDlg&>(dialog), QApplication::activeWindow());
  });
}

}  // namespace controller
