#pragma once
// Boxes bound to a field of a data control's current row: they show it at every move, note
// a person's change in DataChanged, and the data control writes changed ones when it
// stores the row.
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <string>
#include <vector>

#include "data/DataControl.h"
#include "ui/TextBox.h"

namespace ui::data {

class BoundControl : public Binding {
 public:
  BoundControl() = default;
  BoundControl(const BoundControl&) = delete;
  BoundControl& operator=(const BoundControl&) = delete;
  ~BoundControl() override;

  DataControl* DataSource() const { return source_; }
  void DataSource(DataControl* source);
  const std::string& DataField() const { return field_; }
  void DataField(std::string field) { field_ = std::move(field); }
  bool DataChanged() const { return changed_; }
  void DataChanged(bool changed) { changed_ = changed; }

  // Controls without a read-only state answer false and ignore the setting.
  virtual bool hasReadOnlyState() const { return false; }
  virtual void setReadOnly(bool readOnly) { (void)readOnly; }

  bool changed() const override { return changed_ && !field_.empty(); }
  void write(dao::Recordset& row) override;
  void display(dao::Recordset* row) override;

 protected:
  virtual com::Variant value() const = 0;
  virtual void showValue(const com::Variant& value) = 0;

 private:
  QPointer<DataControl> source_;
  std::string field_;
  bool changed_ = false;
};

// The bound controls among a form's children, in creation order.
std::vector<BoundControl*> boundControls(QWidget& form);

// Empty text stands for Null.
class BoundTextBox : public TextBox, public BoundControl {
  Q_OBJECT
 public:
  explicit BoundTextBox(QWidget* parent = nullptr);

  bool hasReadOnlyState() const override { return true; }
  void setReadOnly(bool readOnly) override { setLocked(readOnly); }

 signals:
  void lostFocus();

 protected:
  com::Variant value() const override;
  void showValue(const com::Variant& value) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// A Yes/No field: checked is True (-1), Null shows unchecked.
class BoundCheckBox : public QCheckBox, public BoundControl {
  Q_OBJECT
 public:
  explicit BoundCheckBox(QWidget* parent = nullptr);

 protected:
  com::Variant value() const override;
  void showValue(const com::Variant& value) override;
};

// Lists the ListField of the rows of its RowSource; the BoundColumn of the chosen row is its
// BoundText, which it writes into its DataField.
class BoundComboBox : public QComboBox, public BoundControl {
  Q_OBJECT
 public:
  explicit BoundComboBox(QWidget* parent = nullptr);

  DataControl* RowSource() const { return rowSource_; }
  void RowSource(DataControl* source);
  const std::string& ListField() const { return listField_; }
  void ListField(std::string field) { listField_ = std::move(field); }
  const std::string& BoundColumn() const { return boundColumn_; }
  void BoundColumn(std::string field) { boundColumn_ = std::move(field); }
  // Reads the list again from the row source.
  void ReFill();
  // The chosen row's bound column; setting it chooses the row that has it, or none.
  std::string BoundText() const;
  void BoundText(const std::string& text);

  bool hasReadOnlyState() const override { return true; }
  void setReadOnly(bool readOnly) override { setEnabled(!readOnly); }

 protected:
  com::Variant value() const override;
  void showValue(const com::Variant& value) override;

 private:
  QPointer<DataControl> rowSource_;
  std::string listField_;
  std::string boundColumn_;
};

// Offers fixed entries and also takes typed text; its text is the field's value, empty for Null.
class BoundTextComboBox : public QComboBox, public BoundControl {
 public:
  BoundTextComboBox(const std::vector<std::string>& entries, QWidget* parent = nullptr);

  bool hasReadOnlyState() const override { return true; }
  void setReadOnly(bool readOnly) override { setEnabled(!readOnly); }

 protected:
  com::Variant value() const override;
  void showValue(const com::Variant& value) override;
};

}  // namespace ui::data
