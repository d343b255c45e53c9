// A line's template cell opens the template editor of the line's function type (or the position
// table) over the cell, waits until it closes and commits the cell it filled.
#include <QCoreApplication>
#include <QEventLoop>

#include "data/DataControl.h"
#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "ui/DialogService.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/TabStrip.h"
#include "ui/Twips.h"
#include "vorncore/MainWindowPort.h"
#include "vornscript/TemplateEditorForm.h"
#include "vornscript/VornScript.h"

namespace vornscript {
namespace {

// The order in which a window is moved over the cell, shown and told its cell; the position table
// is never moved.
enum class Steps { PlaceFirst, ShowFirst, PositionTable };

struct Editor {
  const char* type;
  const char* window;
  Steps steps;
};

// Finds the editor without regard to case, or null for a type that has none. Two types share the
// IOControl window. The table is static, so the returned pointer stays valid.
const Editor* editorOf(const std::string& type) {
  static const Editor table[] = {
      {"reshi", "HiresDlg", Steps::PlaceFirst},         {"depth profile", "frmDepthProfile", Steps::PlaceFirst},
      {"hisen", "HiSenDlg", Steps::PlaceFirst},         {"scanned", "Scanned", Steps::PlaceFirst},
      {"unscanned", "UnScanned", Steps::PlaceFirst},    {"survey", "Survey", Steps::PlaceFirst},
      {"System", "frmSystem", Steps::PlaceFirst},       {"Etch", "Etch", Steps::PlaceFirst},
      {"Neutralizer", "Netralizer", Steps::PlaceFirst}, {"IOsystem", "IOControl", Steps::ShowFirst},
      {"IOcontrol", "IOControl", Steps::ShowFirst},     {"PT M", "TblPosM", Steps::PositionTable},
  };
  for (const auto& editor : table)
    if (ui::equalNoCase(type, editor.type)) return &editor;
  return nullptr;
}

// Gives the grid the focus back and enables the project tree on every way out.
class EditorOpen {
 public:
  // The focus flag stays set for the lifetime of the object, and a missing main window makes every
  // call here do nothing.
  explicit EditorOpen(vorncore::MainWindowPort* window) : window_(window) {
    if (window_) window_->avoidsetfocus(true);
  }
  // Enables the tree only if it is still disabled, so an exception while the editor is open does
  // not leave it locked.
  ~EditorOpen() {
    if (!window_) return;
    if (treeDisabled_) window_->TreeView1Enabled(true);
    window_->avoidsetfocus(false);
  }
  EditorOpen(const EditorOpen&) = delete;
  EditorOpen& operator=(const EditorOpen&) = delete;

  void disableTree() {
    if (!window_) return;
    window_->TreeView1Enabled(false);
    treeDisabled_ = true;
  }
  void enableTree() {
    if (window_ && treeDisabled_) window_->TreeView1Enabled(true);
    // Cleared so that the destructor does not enable the tree a second time.
    treeDisabled_ = false;
  }

 private:
  vorncore::MainWindowPort* window_;
  bool treeDisabled_ = false;
};

}  // namespace

// The function type stands in column 1 of the row above: for a template cell in row 6 it is read
// from row 5. An empty type or one without an editor opens nothing and commits nothing.
void VornScript::OpenTemplateEditorForCell(long row) {
  auto& sheet = OXscript->sheet();
  sheet.Col(1);
  sheet.Row(row - 1);
  const std::string type = sheet.Text();
  sheet.Row(row);
  if (type.empty()) return;
  // Created before the remaining returns, so each of them resets the focus flag.
  EditorOpen open(window_);
  const Editor* editor = editorOf(type);
  if (!editor) return;
  if (editor->steps == Steps::PositionTable) {
    if (inscan && ui::msgBox("You have requested to enter the position table dialog while a scan is running.  If you "
                             "continue you may disrupt the current scan.  Do you want to proceed?",
                             ui::vbYesNo) == ui::vbNo)
      return;
    // The motion panel is brought up before the motor state is read from the main window. Without
    // a main window both steps are passed over.
    if (!ui::isFormLoaded("frmMotion") && window_) window_->showMotionControlPanel(true);
    if (window_ && window_->motorsEnableTag() == "Off") {
      ui::msgBox("The Motor Enable button MUST be green before this table can be opened.", ui::vbOKOnly);
      return;
    }
  }
  ui::Form& form = ui::forms().load(editor->window);
  // Checked before the form is shown, since handOver needs the picker to pass on the cell.
  auto* picker = dynamic_cast<TemplateEditorForm*>(&form);
  if (!picker) throw std::runtime_error(std::string("The window ") + editor->window + " picks no template");
  // The cell's corner is in screen pixels, while the form is moved in twips.
  auto place = [&] {
    const QPoint at = OXscript->mapToGlobal(OXscript->cellRect(1, row).topLeft());
    form.move(ui::pixelsToTwips(at.x()), ui::pixelsToTwips(at.y()));
  };
  auto handOver = [&] {
    picker->Ccontrol(&sheet);
    picker->CRow(row);
    picker->cCol(1);
  };
  // The tree is disabled first, so it cannot be used while the editor is open. Showing returns at
  // once; the event loop further down does the waiting.
  auto show = [&] {
    open.disableTree();
    form.show(false, MyParent);
  };
  switch (editor->steps) {
    case Steps::PlaceFirst:
      place();
      handOver();
      show();
      break;
    case Steps::ShowFirst:
      show();
      place();
      handOver();
      break;
    case Steps::PositionTable:
      show();
      handOver();
      break;
  }
  while (ui::isFormLoaded(editor->window)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Enabled before the commit, so the tree is usable again even if the commit throws.
  open.enableTree();
  // Commits the cell that the sheet is addressed at now, which is not necessarily the row passed
  // in if the address moved while the editor was open.
  CommitScriptCell(sheet.Col(), sheet.Row());
}

}  // namespace vornscript
