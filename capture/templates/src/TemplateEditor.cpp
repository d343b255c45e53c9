/*
 * Builds and runs a template editing form from an EditorKind, which decides its captions, option
 * slots, lock button and default button. Data1 holds the recordset and the bound boxes show its
 * current row; its reposition notice refreshes the lock, default and position displays, and its
 * validate notice stamps a row about to be saved. formLoad has to open the database and recordset
 * before the row operations can work. Paste stores the row, writes its name into the calling
 * grid's cell and closes the form. A specialised editor replaces steps such as storeTemplate,
 * followTemplate and deleteCurrent.
 */
#include "vorntemplates/TemplateEditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "TemplateRows.h"
#include "grid/Sheet.h"
#include "ui/SlotGuard.h"

namespace vorntemplates {
namespace {

constexpr int kSlotsPerLine = 4;

const char* const kNameUsed =
    "The Template Name is already used in this or another templates.  Please select an unused Template Name.";
const char* const kInUse = "This template is being referenced by one or more Vorn scripts.  It may not be deleted.";

template <class Control>
Control* bound(Control* control, ui::data::DataControl& data, const std::string& field) {
  // The field name doubles as the object name; callers that need another name set it after this
  // call.
  control->setObjectName(QString::fromStdString(field));
  control->DataField(field);
  control->DataSource(&data);
  return control;
}

QToolButton* pictureButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  return button;
}

QWidget* labelled(const char* label, QWidget* control) {
  // The box starts without a parent and gets one when its layout is added to the form. Adding the
  // control to the column moves the control into the box.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new QLabel(label, box));
  column->addWidget(control);
  return box;
}

// Dialogs have no task-bar entry and no minimise and maximise boxes.
Qt::WindowFlags flagsOf(WindowStyle window) {
  if (window == WindowStyle::Sizable) return Qt::Window;
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

}  // namespace

TemplateEditor::TemplateEditor(const EditorKind& kind, EditorServices services)
    : ui::Form(kind.form), kind_(kind), services_(std::move(services)), body_(new QVBoxLayout(this)) {
  setWindowTitle(QString::fromStdString(kind.caption));
  setWindowFlags(flagsOf(kind.window));
  if (kind.window == WindowStyle::FixedDialog) body_->setSizeConstraint(QLayout::SetFixedSize);

  Data1 = new ui::data::DataControl(this);
  Data1->setObjectName("Data1");
  Tname = bound(new ui::data::BoundTextBox(this), *Data1, "templateName");
  Tname->setObjectName("Tname");
  CreateDate = bound(new ui::data::BoundTextBox(this), *Data1, "CreateDate");
  LastModified = bound(new ui::data::BoundTextBox(this), *Data1, "LastModified");
  Comment = bound(new ui::data::BoundTextBox(this), *Data1, "comment");
  Comment->setObjectName("Comment");
  // Null for kinds without a lock, so later uses outside the lock handlers test the pointer first.
  fmsenb1 = kind.lock == LockButton::Absent ? nullptr : pictureButton(this, "fmsenb1", "Lock");

  auto* head = new QHBoxLayout;
  head->addWidget(labelled("Template Name", Tname), 2);
  head->addWidget(labelled("Create Date", CreateDate), 1);
  head->addWidget(labelled("Last Modified", LastModified), 1);
  if (fmsenb1) {
    fmsenb1->setCheckable(true);
    head->addWidget(fmsenb1, 0, Qt::AlignTop);
  }
  body_->addLayout(head);
  auto* options = new QGridLayout;
  // Needs Data1 to exist, since the slot boxes are bound to it as they are made.
  buildSlots(*options);
  body_->addLayout(options);
  body_->addWidget(labelled("Comment", Comment));

  NewBtn = pictureButton(this, "NewBtn", "New");
  CancelBtn = pictureButton(this, "CancelBtn", "Cancel");
  DelBtn = pictureButton(this, "DelBtn", "Delete");
  PastBtn = pictureButton(this, "PastBtn", "Paste");
  auto* buttons = new QHBoxLayout;
  for (QToolButton* button : {NewBtn, CancelBtn, DelBtn, PastBtn}) buttons->addWidget(button);
  buttons->addStretch();
  if (kind.setAsDefault) {
    DefaultBtn = new QPushButton("Set As Default", this);
    DefaultBtn->setObjectName("DefaultBtn");
    Defaulttxt = new ui::TextBox(this);
    Defaulttxt->setObjectName("Defaulttxt");
    Defaulttxt->setLocked(true);
    buttons->addWidget(DefaultBtn);
    buttons->addWidget(Defaulttxt);
    connect(DefaultBtn, &QPushButton::clicked, this, ui::guarded([this] { setAsDefault(); }));
  }
  body_->addLayout(buttons);
  body_->addWidget(Data1);

  // The notices call through this object, so a derived editor's own steps run when Data1 moves or
  // saves.
  Data1->notices.reposition = [this] { repositioned(); };
  Data1->notices.validate = [this](int& action, bool& save) { validating(action, save); };
  connect(NewBtn, &QToolButton::clicked, this, ui::guarded([this] { addrec(); }));
  connect(CancelBtn, &QToolButton::clicked, this, ui::guarded([this] { unload(); }));
  connect(DelBtn, &QToolButton::clicked, this, ui::guarded([this] { deleteClicked(); }));
  connect(PastBtn, &QToolButton::clicked, this, ui::guarded([this] { paste(); }));
  if (fmsenb1) connect(fmsenb1, &QToolButton::clicked, this, ui::guarded([this] { lockClicked(); }));
}

TemplateEditor::~TemplateEditor() = default;

void TemplateEditor::buildSlots(QGridLayout& grid) {
  for (std::size_t i = 0; i < kind_.optionSlots.size(); ++i) {
    const Slot& slot = kind_.optionSlots[i];
    const std::string n = std::to_string(i + 1);
    // A line of slots takes three grid rows: caption, value and fixed flag. The sixth slot has i =
    // 5, so it starts at row 5 / 4 * 3 = 3 in column 1 and uses the fields o6, ov6 and s6.
    const int line = static_cast<int>(i) / kSlotsPerLine * 3;
    const int column = static_cast<int>(i) % kSlotsPerLine;
    auto* caption = bound(new ui::data::BoundTextBox(this), *Data1, "o" + n);
    caption->setFrame(false);
    if (kind_.fixedCaptions) caption->setReadOnly(true);
    captionBoxes.push_back(caption);
    ui::data::BoundControl* value = nullptr;
    QWidget* valueWidget = nullptr;
    if (slot.value == Slot::Value::Text) {
      auto* box = bound(new ui::data::BoundTextBox(this), *Data1, "ov" + n);
      value = box;
      valueWidget = box;
    } else if (slot.value == Slot::Value::Choice) {
      auto* box = bound(new ui::data::BoundTextComboBox(slot.choices, this), *Data1, "ov" + n);
      if (!slot.choiceName.empty()) box->setObjectName(QString::fromStdString(slot.choiceName));
      value = box;
      valueWidget = box;
    }
    // A slot without a value or flag still adds a null entry, which keeps the index in these lists
    // equal to the slot's index.
    valueBoxes.push_back(value);
    ui::data::BoundCheckBox* fixed =
        slot.fixedFlag ? bound(new ui::data::BoundCheckBox(this), *Data1, "s" + n) : nullptr;
    fixedBoxes.push_back(fixed);
    const std::pair<QWidget*, int> placed[] = {{caption, 0}, {valueWidget, 1}, {fixed, 2}};
    for (const auto& [control, row] : placed) {
      if (!control) continue;
      // A hidden slot is still built and bound, so its fields remain part of the form's data.
      control->setVisible(slot.shown);
      grid.addWidget(control, line + row, column);
    }
  }
}

void TemplateEditor::formLoad() {
  database_ = services_.CurrentProjectDb ? services_.CurrentProjectDb() : nullptr;
  if (!database_) throw std::runtime_error("No project database is open.");
  auto set = rows::templateSet(*database_, kind_.type);
  // The count is taken here because the set is moved into Data1 on the next line.
  const bool empty = set->RecordCount() == 0;
  Data1->Recordset(std::move(set));
  if (!empty) return;
  addrec();
  // Replaces the position text that addrec has just written through repositioned.
  Data1->Caption("New Record");
}

void TemplateEditor::queryUnload(bool& cancel) {
  // Sets cancel but does not clear it, so a refusal made earlier stands.
  if (!Data1->queryUnload()) cancel = true;
}

// Remembers the grid that paste writes to and moves to the template named in its current cell. The
// search needs the recordset, so it has an effect only after formLoad; an empty cell leaves the
// position alone.
void TemplateEditor::Ccontrol(ui::grid::Sheet* grid) {
  grid_ = grid;
  if (!grid_ || !Data1->Recordset()) return;
  const std::string name = grid_->Text();
  if (!name.empty()) Data1->findFirst("templateName", com::Variant(name));
}

// Reads the recordset and not the boxes, so text typed but not yet saved is not seen here. Without
// a current row the result is null, which rows::text turns into an empty text and rows::isTrue
// into false.
com::Variant TemplateEditor::stored(const std::string& field) const {
  return Data1->hasCurrentRow() ? Data1->Recordset()->Fields(field)->Value() : com::Variant::null();
}

std::string TemplateEditor::newTemplateName() { return kind_.newName.value_or(std::string()); }

// Adds a template and stores it at once, so the new row exists before the user types. The explicit
// call to repositioned is needed because that method returns early while a row is being added.
void TemplateEditor::addrec() {
  if (!Data1->Recordset() || !Data1->AddNew()) return;
  rows::writeNewTemplate(*Data1->Recordset(), kind_, newTemplateName());
  Data1->UpdateRecord();
  repositioned();
}

void TemplateEditor::LckControls(bool locked) {
  for (ui::data::BoundControl* control : ui::data::boundControls(*this)) {
    // Controls without a field, or without a read-only state, are left as they are.
    if (control->DataField().empty() || !control->hasReadOnlyState()) continue;
    const bool fixedCaption =
        kind_.fixedCaptions && std::find(captionBoxes.begin(), captionBoxes.end(), control) != captionBoxes.end();
    // Fixed captions stay read-only on an unlocked row too; without this term, moving to such a
    // row would open them for typing.
    control->setReadOnly(locked || fixedCaption);
  }
}

void TemplateEditor::showLockState() {
  const bool locked = rows::isTrue(stored("Locked"));
  fmsenb1->setChecked(locked);
  LckControls(locked);
}

void TemplateEditor::captionPosition() {
  const auto& set = *Data1->Recordset();
  // AbsolutePosition counts from 0, so position 2 in a set of three reads "3 of 3".
  Data1->Caption(std::to_string(set.AbsolutePosition() + 1) + " of " + std::to_string(set.RecordCount()));
}

void TemplateEditor::repositioned() {
  const auto& set = Data1->Recordset();
  // A row being added has no stored values to show yet; addrec calls again once it is stored.
  if (set && set->EditMode() == dao::dbEditAdd) return;
  if (!set || set->RecordCount() == 0 || !Data1->hasCurrentRow()) {
    Data1->Caption("0 of 0");
    if (fmsenb1) fmsenb1->setChecked(false);
    return;
  }
  if (fmsenb1) showLockState();
  if (Defaulttxt) Defaulttxt->setText(rows::isTrue(stored("default")) ? "Yes" : "No");
  followTemplate();
  captionPosition();
}

void TemplateEditor::validating(int& action, bool& save) {
  (void)action;
  if (!save || !kind_.stamps) return;
  dao::Recordset& row = *Data1->Recordset();
  // A field can be written only in an open edit or add. An edit already under way is kept, so the
  // date goes out with the user's own changes.
  if (row.EditMode() == dao::dbEditNone) row.Edit();
  row["LastModified"] = rows::today();
}

// Reports a failed store to the user and returns false, which lets the caller keep the form open
// with the typed text.
bool TemplateEditor::storeTemplate() {
  try {
    Data1->UpdateRecord();
  } catch (const std::exception& error) {
    ui::msgBox(error.what(), ui::vbCritical);
    return false;
  }
  return true;
}

// Paste asks this before it stores the row, so a newly typed name is not yet among the stored
// names it is compared with. Kinds that do not check names pass straight away.
bool TemplateEditor::mayPaste() {
  if (!kind_.checksPasteName || !rows::nameUsed(*database_, Tname->text().toStdString())) return true;
  refuseUsedName();
  return false;
}

void TemplateEditor::refuseUsedName() { ui::msgBox(kNameUsed, ui::vbOKOnly); }

void TemplateEditor::paste() {
  if (!mayPaste()) return;
  if (grid_) {
    // A failed store ends the paste here: the cell stays untouched and the form stays open.
    // Without a grid there is nothing to hand over and the form simply unloads.
    if (!storeTemplate()) return;
    writeCell();
  }
  unload();
}

void TemplateEditor::writeCell() {
  const std::string name = rows::text(stored("templateName"));
  if (name.empty()) return;
  // Row and Col choose the cell that the list and the text then go to, so they have to be set
  // first.
  grid_->Row(row_);
  grid_->Col(col_);
  grid_->TypeComboBoxList(rows::nameList(*Data1->Recordset()));
  grid_->Text(name);
}

void TemplateEditor::lockClicked() {
  // The button is checkable and has already toggled when the click arrives, so this is the state
  // the user wants. Without a row it has to be put back by hand.
  const bool down = fmsenb1->isChecked();
  if (!Data1->hasCurrentRow()) {
    fmsenb1->setChecked(false);
    ui::msgBox("This button does not work until a record is created.", ui::vbOKOnly);
    return;
  }
  storeLocked(down);
}

void TemplateEditor::storeLocked(bool locked) {
  // Reloads the boxes from the stored row, dropping unsaved typing, so that the lock is the one
  // change written here.
  Data1->UpdateControls();
  dao::Recordset& row = *Data1->Recordset();
  row.Edit();
  row["Locked"] = com::Variant(locked);
  row.Update();
}

void TemplateEditor::setAsDefault() {
  if (!Data1->hasCurrentRow()) return;
  rows::makeOnlyDefault(*Data1->Recordset());
  // The flags are written through a copy of the set and Data1 does not move, so the text is
  // updated by hand.
  Defaulttxt->setText("Yes");
}

void TemplateEditor::deleteClicked() {
  if (!Data1->hasCurrentRow()) return;
  const std::string name = rows::text(stored("templateName"));
  // A template without a name cannot be looked up in the scripts, so it skips the test.
  if (kind_.refusesInUse && !name.empty() && rows::scriptRowsNaming(*database_, name) > 0) {
    ui::msgBox(kInUse, ui::vbOKOnly);
    return;
  }
  if (!deleteCurrent()) return;
  // Deleting the last template adds a fresh one, so the form is not left without a row to edit.
  if (Data1->Recordset()->RecordCount() == 0)
    addrec();
  else
    Data1->MoveFirst();
}

bool TemplateEditor::deleteCurrent() { return Data1->Delete(); }

}  // namespace vorntemplates
