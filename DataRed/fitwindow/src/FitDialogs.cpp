/*
 * Builds the small modal dialogs of the peak fit in code: each constructor makes the widgets,
 * names them, lays them out and wires its buttons to close the dialog with a result code. The
 * dialogs change no peak themselves; a caller fills the public widgets, calls ShowModal, and then
 * reads the code and the widgets. The question before a delete joins these steps in one function
 * and hands them to the peak as a callback.
 */
#include "FitDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "PlotAxes.h"
#include "ui/SlotGuard.h"

namespace spectrel::fitwindow {
namespace {

// The click runs through ui::guarded. Auto-default is switched off because Qt turns it on for push
// buttons inside a dialog, and a focused button with it would take Enter away from the one marked
// with setDefault.
QPushButton* button(QWidget* parent, const char* text, std::function<void()> click) {
  auto* b = new QPushButton(text, parent);
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, parent, ui::guarded(std::move(click)));
  return b;
}

// Names the parameter nodes of the delete tree and the middle part of a follower's line.
const char* shortName(PKFIT::ParamType type) {
  switch (type) {
    case PKFIT::ptMean: return "Mean";
    case PKFIT::ptHeight: return "Height";
    case PKFIT::ptWidth: return "Width";
    case PKFIT::ptGauss: return "G/L";
    case PKFIT::ptAsymm: return "Asymmetry";
    default: return "Invalid";
  }
}

// Last part of a follower's line: the width of a peak "C-O" that follows another one reads
// "C-O--Width--Width".
const char* kindSuffix(PKFIT::ParamType type) {
  switch (type) {
    case PKFIT::ptMean: return "--Mean";
    case PKFIT::ptHeight: return "--Height";
    case PKFIT::ptWidth: return "--Width";
    case PKFIT::ptGauss: return "--G/L ratio";
    case PKFIT::ptAsymm: return "--Asymmetry";
    default: return "";
  }
}

}  // namespace

// The size is that of the client area, since Qt leaves the window frame out of resize.
ModalForm::ModalForm(QWidget* owner, const char* name, const char* caption, int clientWidth, int clientHeight)
    : ui::ModalForm(owner, name, caption) {
  resize(clientWidth, clientHeight);
}

// Asks for a master peak, a master parameter and a difference or a ratio to it. The peak list
// starts empty and is filled by the caller, which also picks the relation shown first.
TDlgConstraints::TDlgConstraints(QWidget* owner)
    : ModalForm(owner, "DlgConstraints", "Contraints", 427, 182),
      GBConstraints(new QGroupBox("Constrain Peak Param", this)),
      CBMasterPeak(new QComboBox(GBConstraints)),
      CBMasterParam(new QComboBox(GBConstraints)),
      RBInterval(new QRadioButton("Slave Parameter - Master Paremeter =", GBConstraints)),
      EditInterval(new QLineEdit("Interval Value", GBConstraints)),
      RBRatio(new QRadioButton("Slave Parameter / Master Paremeter =", GBConstraints)),
      EditRatio(new QLineEdit("Ratio Value", GBConstraints)) {
  CBMasterPeak->setObjectName("CBMasterPeak");
  CBMasterParam->setObjectName("CBMasterParam");
  // The order must match kMasterParams in PeakTable.cpp, which turns the current index into a
  // parameter type: index 1 is the width in both. Changing one list alone would link the wrong
  // parameter.
  CBMasterParam->addItems({"Center", "Width", "Height", "%Asymm", "%Gauss"});
  RBInterval->setObjectName("RBInterval");
  RBInterval->setChecked(true);
  EditInterval->setObjectName("EditInterval");
  RBRatio->setObjectName("RBRatio");
  EditRatio->setObjectName("EditRatio");
  // Typing a number also picks its relation. textChanged fires on setText too, so code that fills
  // both fields has to check the wanted radio button afterwards, as PrepareConstraintDialog does.
  connect(EditInterval, &QLineEdit::textChanged, this, [this] { RBInterval->setChecked(true); });
  connect(EditRatio, &QLineEdit::textChanged, this, [this] { RBRatio->setChecked(true); });

  auto* grid = new QGridLayout(GBConstraints);
  grid->addWidget(new QLabel("Master Peak", GBConstraints), 0, 0);
  grid->addWidget(CBMasterPeak, 1, 0);
  grid->addWidget(new QLabel("Master Parameter", GBConstraints), 0, 1);
  grid->addWidget(CBMasterParam, 1, 1);
  grid->addWidget(RBInterval, 2, 0);
  grid->addWidget(EditInterval, 2, 1);
  grid->addWidget(RBRatio, 3, 0);
  grid->addWidget(EditRatio, 3, 1);
  auto* ok = button(this, "OK", [this] { done(mrOK); });
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  auto* cancel = button(this, "Cancel", [this] { done(mrCancel); });
  cancel->setObjectName("ButtonCancel");
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(GBConstraints, 1);
  layout->addLayout(buttons);
}

// A yes/no question above a tree of followers, which stays empty until FillDependents is called.
TDialogDeletePeak::TDialogDeletePeak()
    : ModalForm(nullptr, "DialogDeletePeak", "Delete Peak with Dependents", 310, 247),
      TreeView1(new QTreeWidget(this)) {
  auto* label =
      new QLabel("The peak you wish to delete has the following dependents. Are you sure you wish to delete it?", this);
  label->setWordWrap(true);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  auto* yes = button(this, "&Yes", [this] { done(mrYes); });
  yes->setObjectName("Button1");
  auto* no = button(this, "&No", [this] { done(mrNo); });
  no->setObjectName("Button2");
  // Enter answers No, so a hasty key press keeps the peak.
  no->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes);
  buttons->addWidget(no);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(TreeView1, 1);
  layout->addLayout(buttons);
}

// Builds three levels: the peak, its parameters, and the followers of each. It lists what Slaves()
// returns and does not go on to the followers' own slaves. Each item belongs to its parent item or
// the tree, so nothing has to be deleted here.
void FillDependents(const PKFIT::Peak& peak, QTreeWidget& tree) {
  auto* root = new QTreeWidgetItem(&tree, {QString::fromStdString(peak.Name())});
  for (PKFIT::ParamType type : {PKFIT::ptMean, PKFIT::ptHeight, PKFIT::ptWidth, PKFIT::ptGauss, PKFIT::ptAsymm}) {
    const PKFIT::PkParam& param = *peak.Param(type);
    // A parameter that nobody follows gets no node.
    if (param.Slaves().empty()) continue;
    auto* node = new QTreeWidgetItem(root, {shortName(type)});
    for (const PKFIT::PkParam* slave : param.Slaves())
      new QTreeWidgetItem(node, {QString::fromStdString(slave->Owner().Name() + "--" + shortName(slave->Type()) +
                                                        kindSuffix(slave->Type()))});
  }
  // Comes last, because it opens the items that are in the tree at that moment.
  tree.expandAll();
}

// The dialog is built only if Peak::ConfirmDelete calls the callback. A result other than mrYes,
// such as from closing the box, counts as no.
bool ConfirmDeleteWithDependents(const PKFIT::Peak& peak) {
  return peak.ConfirmDelete([](const PKFIT::Peak& asked) {
    TDialogDeletePeak dialog;
    FillDependents(asked, *dialog.TreeView1);
    return dialog.ShowModal() == mrYes;
  });
}

// Asks for a new peak name, to be read from Edit1 after mrOK. The mean only labels the question:
// 284.7 is shown as 284.70.
TDlgPeakName::TDlgPeakName(QWidget* owner, const std::string& name, double mean)
    : ModalForm(owner, "DlgPeakName", "Name Peak", 230, 58),
      Label1(new QLabel(QString::fromStdString("New name for peak at " + Printed("%.2f", mean)), this)),
      Edit1(new QLineEdit(QString::fromStdString(name), this)) {
  // setWindowFlags replaces the whole set, so Qt::Dialog has to be named again to keep this a
  // window of its own. There is no Cancel button; the close button of the title bar is the way out
  // without OK.
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Edit1->setObjectName("Edit1");
  auto* ok = button(this, "OK", [this] { done(mrOK); });
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1, 0, 0, 1, 2);
  layout->addWidget(Edit1, 1, 0);
  layout->addWidget(ok, 1, 1);
}

// Shows the errors met while peaks were loaded and asks whether to go on. "Continue..." gives mrOK
// and "Abort" gives mrCancel; SeedWindowFromGroup fills Memo1 and goes on only with mrOK.
TOKBottomDlg::TOKBottomDlg()
    : ModalForm(nullptr, "OKBottomDlg", "Edit Peak Fit", 452, 246), Memo1(new QPlainTextEdit(this)) {
  auto* label = new QLabel("The errors listed below were encountered while adding peaks to the fit region:", this);
  label->setWordWrap(true);
  auto* image = new QLabel(this);
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  // Each error keeps to one line, and long ones are reached with the horizontal scroll bar.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* ok = button(this, "Continue...", [this] { done(mrOK); });
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* abort = button(this, "Abort", [this] { done(mrCancel); });
  abort->setObjectName("CancelBtn");
  auto* top = new QHBoxLayout;
  top->addWidget(image);
  top->addWidget(label, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(abort);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Memo1, 1);
  layout->addLayout(buttons);
}

}  // namespace spectrel::fitwindow
