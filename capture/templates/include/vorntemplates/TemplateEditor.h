#pragma once
// The frame that the template editors share: the templates of one type bound to the data control
// Data1, the navigator caption, New, Cancel, Delete, Paste into the script grid's cell, the lock
// button, Set As Default and the LastModified stamp, each where the editor's kind has it.
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "data/BoundControls.h"
#include "data/DataControl.h"
#include "ui/Form.h"
#include "ui/TextBox.h"
#include "vornscript/TemplateEditorForm.h"
#include "vorntemplates/EditorKind.h"
#include "vorntemplates/TemplateEditors.h"

class QGridLayout;
class QVBoxLayout;

namespace vorntemplates {

class TemplateEditor : public ui::Form, public vornscript::TemplateEditorForm {
 public:
  TemplateEditor(const EditorKind& kind, EditorServices services);
  ~TemplateEditor() override;

  void Ccontrol(ui::grid::Sheet* grid) override;
  void CRow(long row) override { row_ = row; }
  void cCol(long col) override { col_ = col; }

  // A new template of the kind, stored at once and made current.
  void addrec();
  // Read-only state of every control bound to a field; the fixed flags have none.
  void LckControls(bool locked);

  const EditorKind& kind() const { return kind_; }

  ui::data::BoundTextBox *Tname, *CreateDate, *LastModified, *Comment;
  // Per slot from 1: caption, value and fixed-flag box; null where the slot has none.
  std::vector<ui::data::BoundTextBox*> captionBoxes;
  std::vector<ui::data::BoundControl*> valueBoxes;
  std::vector<ui::data::BoundCheckBox*> fixedBoxes;
  QToolButton *fmsenb1, *NewBtn, *CancelBtn, *DelBtn, *PastBtn;
  QPushButton* DefaultBtn = nullptr;
  ui::TextBox* Defaulttxt = nullptr;
  ui::data::DataControl* Data1;

 protected:
  void formLoad() override;
  void queryUnload(bool& cancel) override;

  // The current template's stored field, Null without one.
  com::Variant stored(const std::string& field) const;
  const std::shared_ptr<dao::Database>& database() const { return database_; }
  const EditorServices& services() const { return services_; }
  QVBoxLayout& body() const { return *body_; }
  // Reloads the bound controls from the stored row, then stores Locked.
  void storeLocked(bool locked);
  static void refuseUsedName();

  // Where a kind differs from the frame: what else shows the current template.
  virtual void followTemplate() {}
  virtual void validating(int& action, bool& save);
  // Stores the bound values without the stamp; false (the error shown) when refused.
  virtual bool storeTemplate();
  // Paste's check before it stores and writes the cell.
  virtual bool mayPaste();
  virtual void lockClicked();
  virtual bool deleteCurrent();
  virtual std::string newTemplateName();

 private:
  void buildSlots(QGridLayout& grid);
  void repositioned();
  void showLockState();
  void captionPosition();
  void deleteClicked();
  void setAsDefault();
  void paste();
  void writeCell();

  const EditorKind& kind_;
  EditorServices services_;
  std::shared_ptr<dao::Database> database_;
  ui::grid::Sheet* grid_ = nullptr;
  long row_ = 0;
  long col_ = 0;
  QVBoxLayout* body_;
};

}  // namespace vorntemplates
