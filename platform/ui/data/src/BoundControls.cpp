/*
 * Ties Qt input widgets to one field each of a data control's current record. The data control
 * calls display to put a field's value into a widget and clear its changed flag. User input marks
 * the widget as changed, through signals that setting a value from code does not raise, and write
 * later copies the widget's value back into the field. For the text-based controls, Null shows as
 * blank and blank is written back as Null.
 */
#include "data/BoundControls.h"

namespace ui::data {
namespace {

com::Variant textOrNull(const std::string& text) { return text.empty() ? com::Variant::null() : com::Variant(text); }

std::string textOf(const com::Variant& value) {
  return value.isNull() || value.isEmpty() ? std::string() : value.toString();
}

}  // namespace

BoundControl::~BoundControl() {
  // The data control holds a plain pointer to each binding, so it must be dropped before this
  // object goes.
  if (source_) source_->unbind(*this);
}

void BoundControl::DataSource(DataControl* source) {
  // Leave the old source before joining the new one; bind then shows the current record at once,
  // replacing whatever the control held.
  if (source_) source_->unbind(*this);
  source_ = source;
  if (source_) source_->bind(*this);
}

void BoundControl::write(dao::Recordset& row) { row.Fields(field_)->Value(value()); }

void BoundControl::display(dao::Recordset* row) {
  // Without a row or a field name the control goes blank instead of keeping the previous record's
  // value.
  showValue(row && !field_.empty() ? row->Fields(field_)->Value() : com::Variant::null());
  changed_ = false;
}

std::vector<BoundControl*> boundControls(QWidget& form) {
  std::vector<BoundControl*> found;
  // findChildren searches at any depth, so controls inside frames and tabs are found too.
  for (QWidget* child : form.findChildren<QWidget*>())
    if (auto* bound = dynamic_cast<BoundControl*>(child)) found.push_back(bound);
  return found;
}

BoundTextBox::BoundTextBox(QWidget* parent) : TextBox(parent) {
  connect(this, &QLineEdit::textEdited, this, [this] { DataChanged(true); });
}

com::Variant BoundTextBox::value() const { return textOrNull(text().toStdString()); }

void BoundTextBox::showValue(const com::Variant& value) { setText(QString::fromStdString(textOf(value))); }

void BoundTextBox::focusOutEvent(QFocusEvent* event) {
  TextBox::focusOutEvent(event);
  emit lostFocus();
}

BoundCheckBox::BoundCheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QCheckBox::clicked, this, [this] { DataChanged(true); });
}

com::Variant BoundCheckBox::value() const { return com::Variant(isChecked()); }

void BoundCheckBox::showValue(const com::Variant& value) {
  // Null looks the same as False here, but it stays Null in the field unless the user clicks the
  // box.
  setChecked(!value.isNull() && !value.isEmpty() && value.toBool());
}

BoundComboBox::BoundComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::activated, this, [this] { DataChanged(true); });
}

void BoundComboBox::RowSource(DataControl* source) {
  rowSource_ = source;
  ReFill();
}

void BoundComboBox::ReFill() {
  // Remembered by text, because clear drops the selection along with the entries.
  QString shown = currentText();
  clear();
  if (!rowSource_ || !rowSource_->Recordset() || listField_.empty()) return;
  // A clone has a position of its own, so walking the list leaves the row source's current record
  // alone.
  std::shared_ptr<dao::Recordset> rows = rowSource_->Recordset()->Clone();
  if (rows->RecordCount() == 0) return;
  const std::string& bound = boundColumn_.empty() ? listField_ : boundColumn_;
  for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
    addItem(QString::fromStdString(textOf(rows->Fields(listField_)->Value())),
            QString::fromStdString(textOf(rows->Fields(bound)->Value())));
  // findText gives -1 when the text is no longer listed, which leaves nothing selected.
  setCurrentIndex(findText(shown));
}

std::string BoundComboBox::BoundText() const {
  return currentIndex() < 0 ? std::string() : currentData().toString().toStdString();
}

void BoundComboBox::BoundText(const std::string& text) {
  // A value missing from the list also gives -1, so BoundText then reads back as empty.
  setCurrentIndex(text.empty() ? -1 : findData(QString::fromStdString(text)));
}

com::Variant BoundComboBox::value() const { return textOrNull(BoundText()); }

void BoundComboBox::showValue(const com::Variant& value) { BoundText(textOf(value)); }

BoundTextComboBox::BoundTextComboBox(const std::vector<std::string>& entries, QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // Keeps Return from adding the typed text to the list.
  setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& entry : entries) addItem(QString::fromStdString(entry));
  connect(this, &QComboBox::activated, this, [this] { DataChanged(true); });
  // Typing does not raise activated, so the line edit is watched as well.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { DataChanged(true); });
}

com::Variant BoundTextComboBox::value() const { return textOrNull(currentText().toStdString()); }

void BoundTextComboBox::showValue(const com::Variant& value) { setEditText(QString::fromStdString(textOf(value))); }

}  // namespace ui::data
