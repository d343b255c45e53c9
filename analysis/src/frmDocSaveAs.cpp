/*
 * Builds a modal form of three labelled text fields and exchanges their contents with the caller's
 * array. The caller's strings fill the fields, the form waits, and only the result mrOK copies the
 * fields back. The browse button changes nothing but the path field.
 */
#include "frmDocSaveAs.h"

#include <QGridLayout>
#include <QLabel>

#include "ui/SlotGuard.h"

namespace analysis {
namespace {

// Label and field are children of owner, which deletes them; the returned pointer is for access
// only.
QLineEdit* addField(QGridLayout& grid, int row, const char* label, const char* name, QWidget* owner) {
  grid.addWidget(new QLabel(label, owner), row, 0);
  auto* edit = new QLineEdit(owner);
  edit->setObjectName(name);
  grid.addWidget(edit, row, 1);
  return edit;
}

}  // namespace

frmDocSaveAs::frmDocSaveAs(QWidget* owner) : ui::ModalForm(owner, "frmDocSaveAs", "Save As") {
  auto* grid = new QGridLayout(this);
  MDBPathtxt = addField(*grid, 0, "Document File:", "MDBPathtxt", this);
  Dnametxt = addField(*grid, 1, "Document Name:", "Dnametxt", this);
  Ddesctxt = addField(*grid, 2, "Document Desc:", "Ddesctxt", this);
  Command1 = new QPushButton("...", this);
  Command1->setObjectName("Command1");
  grid->addWidget(Command1, 0, 2);
  OKBtn = new QPushButton("&Continue", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  grid->addWidget(OKBtn, 3, 1, 1, 2, Qt::AlignRight);
  setMinimumWidth(420);
  connect(Command1, &QPushButton::clicked, this, ui::guarded([this] {
            ui::FileRequest request{.title = "Document File", .filter = "Databases (*.mdb)|*.mdb|All files (*.*)|*.*"};
            // The path typed so far is offered as the starting choice, and a dialog left without a
            // choice keeps it.
            request.fileName = MDBPathtxt->text().toStdString();
            if (auto chosen = ui::dialogs().openFile(request)) MDBPathtxt->setText(QString::fromStdString(*chosen));
          }));
  // Nothing is checked here, so empty fields reach the caller as empty strings.
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
}

bool frmDocSaveAs::GetSaveAs(std::array<std::string, 3>& values) {
  // Filled on each call, so a form used twice does not show the texts of its earlier use.
  MDBPathtxt->setText(QString::fromStdString(values[0]));
  Dnametxt->setText(QString::fromStdString(values[1]));
  Ddesctxt->setText(QString::fromStdString(values[2]));
  if (ShowModal() != ui::mrOK) return false;
  values = {MDBPathtxt->text().toStdString(), Dnametxt->text().toStdString(), Ddesctxt->text().toStdString()};
  return true;
}

}  // namespace analysis
