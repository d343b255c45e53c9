#pragma once
// What the core asks of the main window: its caption, the pointer, and the tools of its bands.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "com/Variant.h"
#include "interfaces/TarnexMotorControlLib.h"

namespace dao {
class Recordset;
}

namespace vorncore {

struct Tool {
  long id = 0;
  std::string name;
  std::string caption;
  bool firstEntry = false;  // marks the first entry of a list of tools
};

// A node of the project tree: key "P..." for a category, "E..." for a recipe.
struct TreeNode {
  std::string key;
  std::string text;
  int parent = 0;  // the category node's index, from 1; 0 for none
  long tag = 0;    // the row's absolute position in the tree's recordset
  bool selected = false;
};

// The texts of the save dialogs' fields.
struct RecipeFields {
  std::string project;
  std::string category;
  std::string recipe;
  std::string description;
};

class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;

  virtual void setCaption(const std::string& caption) = 0;
  virtual void setBusyPointer(bool busy) = 0;

  virtual int toolCount(const std::string& band) const = 0;
  virtual void removeTool(const std::string& band, const std::string& name) = 0;
  virtual void addTool(const std::string& band, const Tool& tool) = 0;
  virtual void setToolChecked(const std::string& tool, bool checked) = 0;

  // A panel of the status bar, counted from 1.
  virtual void setStatusText(int panel, const std::string& text) = 0;
  // The state engine: an action and up to four values.
  virtual void stateEngine(const std::string& action, const std::vector<com::Variant>& values = {}) = 0;
  // Rebuilds the project tree from the current project database.
  virtual void fillList() = 0;
  // Makes the database the current project database; false (the failure shown) when the
  // previous one stays current.
  virtual bool LoadProject(const std::string& path) = 0;
  // Shows the Experiment view unless `saved` reads "false", and selects the recipe node.
  virtual void setTreeProject(const std::string& saved, const std::string& category, const std::string& recipe) = 0;
  virtual void showMotionControlPanel(bool show) = 0;
  // The tag of the motion panel's "Motors" button: "Off" while the motors are disabled.
  virtual std::string motorsEnableTag() const = 0;

  // The tool dispatcher.
  virtual void ActiveBar1_Click(const std::string& tool) = 0;
  // The selected tab of the script tab strip (from 1); selecting one runs its handler.
  virtual short ScriptTab() const = 0;
  virtual void ScriptTab(short tab) = 0;
  // 0 "Recipe", 1 "Experiment"; choosing one rebuilds the tree.
  virtual short RecipeView() const = 0;
  virtual void RecipeView(short index) = 0;
  virtual std::vector<TreeNode> TreeView1() const = 0;
  // Selects the node (from 1), 0 selects none.
  virtual void TreeView1Selected(int node) = 0;
  virtual void TreeView1Enabled(bool enabled) = 0;
  virtual std::shared_ptr<dao::Recordset> ProjectsDB() const = 0;
  virtual std::string CurrentProject() const = 0;
  // The viewer's cursor moved: energy, counts and whether the axis is in energy.
  virtual void STrack(double position, double counts, bool energyAxis) = 0;
  // Shows the about box with these label texts, by label name.
  virtual void frmHelpInfo(const std::map<std::string, std::string>& labels) = 0;

  virtual std::string MotionInterfaceType() const = 0;
  virtual void MotionInterfaceType(const std::string& type) = 0;
  virtual bool AxisXInstalled() const = 0;
  virtual void AxisXInstalled(bool installed) = 0;
  virtual bool AxisYInstalled() const = 0;
  virtual void AxisYInstalled(bool installed) = 0;
  virtual bool AxisZInstalled() const = 0;
  virtual void AxisZInstalled(bool installed) = 0;
  virtual bool AxisRInstalled() const = 0;
  virtual void AxisRInstalled(bool installed) = 0;
  virtual bool MotionInstalled() const = 0;
  virtual void MotionInstalled(bool installed) = 0;
  virtual double RAxisResolution() const = 0;
  virtual void RAxisResolution(double stepsPerRevolution) = 0;
  virtual com::ComPtr<ITarnexMotorControl> glb_Motors() const = 0;
  virtual com::ComPtr<IIPMotorController> glb_IPMotors() const = 0;

  virtual void EtchTimer(bool enabled) = 0;
  // The remaining etch milliseconds.
  virtual long EtchTimerTag() const = 0;
  virtual void EtchTimerTag(long milliseconds) = 0;
  virtual void ScannedTimer(bool enabled) = 0;
  virtual void UnScannedtimer(bool enabled) = 0;
  // 0 "Append", 1 "Over Write".
  virtual short Appendchk() const = 0;
  virtual std::string Experimentname() const = 0;
  virtual std::string UserTxt() const = 0;
  virtual void ExperimentRS(std::shared_ptr<dao::Recordset> rows) = 0;
  virtual void ExpListRS(std::shared_ptr<dao::Recordset> rows) = 0;
  // The text of the status display, while it is loaded.
  virtual void BigDisplay(const std::string& text) = 0;
  virtual std::string CurrentRunKind() const = 0;
  virtual void CurrentRunKind(const std::string& kind) = 0;
  virtual bool avoidsetfocus() const = 0;
  virtual void avoidsetfocus(bool avoid) = 0;
  // The window's position on the screen, in twips.
  virtual long Left() const = 0;
  virtual long Top() const = 0;
  // The pop-up menu: its entries (from 0) and showing it.
  virtual short Pop2Count() const = 0;
  virtual std::string Pop2Text(short entry) const = 0;
  virtual void Pop2Show(long x, long y) = 0;
  // The save-changes dialog: 1 save, 2 continue, 3 cancel.
  virtual short frmSaveRecipe(const std::string& caption, RecipeFields& fields) = 0;
  // The same dialog in its save-as layout (the four fields shown, no Continue): 1 save, 3 cancel.
  virtual short frmSaveRecipeAs(RecipeFields& fields) = 0;
  // "Save Experiment As": the fields as the operator left them.
  virtual void frmSaveExp(RecipeFields& fields) = 0;
};

}  // namespace vorncore
