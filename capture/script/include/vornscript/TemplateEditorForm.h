#pragma once
// A window that picks a template, or a position table, for a cell of the script grid: opened
// over the cell, it writes the chosen name and the names of its kind into the cell and closes.
namespace ui::grid {
class Sheet;
}

namespace vornscript {

class TemplateEditorForm {
 public:
  virtual ~TemplateEditorForm() = default;
  virtual void Ccontrol(ui::grid::Sheet* grid) = 0;
  virtual void CRow(long row) = 0;
  virtual void cCol(long col) = 0;
};

}  // namespace vornscript
