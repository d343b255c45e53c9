/*
 * Lets callers work with the abstract ScriptPort while the overrides act on a VornScript and on
 * widgets found in a window. The binding methods, from ORecipeView to ScriptTab, take a variant
 * holding a control's name and look the widget up at the moment of the call. Start-up makes those
 * bindings first and calls init() after them; StateEngine then drives the loading and the showing
 * of controls through the same port.
 */
#pragma once
// The script object of the main window, reached through the port the program's logic uses. Its
// controls are bound by their names among the window's children.
#include <QWidget>

#include "vorncore/ScriptPort.h"
#include "vornscript/VornScript.h"

namespace vorncap {

// Keeps nothing of its own beyond two references, so state seen through it, such as inScan(), is
// the script's.
class ScriptObject final : public vorncore::ScriptPort {
 public:
  // Does no lookup, so the object can be made before the window has its children; they are needed
  // when a binding method is called.
  ScriptObject(vornscript::VornScript& script, QWidget& window) : script_(script), window_(window) {}

  void programDb(std::shared_ptr<dao::Database> db) override;
  void remoteDb(std::shared_ptr<dao::Database> db) override;
  void init() override;
  int scriptCount() const override;
  bool normalExist() const override;
  bool inScan() const override;
  // Sets the script's flag as a plain value; setScanning goes through the script's own method
  // instead.
  void inScan(bool scanning) override;
  // ownerLocation may be empty, which the script receives as no location. On false, StateEngine
  // stops before it refreshes the list and the run buttons.
  bool loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                      const std::string& type, bool fromSaved, const std::string& ownerLocation) override;
  bool runCopy(const std::string& type) override;
  bool loadLast() override;
  bool loadLastRun() override;
  bool loadLastQuick() override;
  std::string lastNormalProject() const override;
  std::string lastRunProject() const override;
  std::string lastQuickProject() const override;
  std::string currentScriptName() const override;
  void recordLastExp(const std::string& project, const std::string& experiment, const std::string& comment) override;
  bool changeScriptName(const std::string& type, const std::string& field, const std::string& text) override;
  bool savelastScript(const std::string& kind) override;
  void markLastScriptDirty() override;
  std::string lastRunRecipeName() const override;
  bool savedirtyScript(const std::string& kind) override;
  void clearLocalScripts() override;
  void setScanning(bool scanning) override;
  void ORecipeView(const com::Variant& control) override;
  void OExperimentView(const com::Variant& control) override;
  void RunFromTopBtn(const com::Variant& control) override;
  void RunOneBtn(const com::Variant& control) override;
  void RunToBotBtn(const com::Variant& control) override;
  void Xscript(const com::Variant& control) override;
  void ExperimentRS(const com::Variant& control) override;
  void ExpListRS(const com::Variant& control) override;
  void PauseBtn(const com::Variant& control) override;
  void Rewind(const com::Variant& control) override;
  void cancelbtn(const com::Variant& control) override;
  void Appendchk(const com::Variant& control) override;
  // Looks the menu up and raises if it is absent, but passes nothing to the script.
  void OPop1(const com::Variant& control) override;
  void OPop2(const com::Variant& control) override;
  // An empty variant means no parent and is not looked up.
  void MyParent(const com::Variant& control) override;
  void DupBtn(const com::Variant& control) override;
  void UpBtn(const com::Variant& control) override;
  void DownBtn(const com::Variant& control) override;
  void NewBtn(const com::Variant& control) override;
  void delBtn(const com::Variant& control) override;
  void MUP(const com::Variant& control) override;
  void MDN(const com::Variant& control) override;
  void ScriptTab(const com::Variant& control) override;
  std::shared_ptr<dao::Database> remoteDb() const override;
  void ScriptState(bool shown) override;
  void EditingControl(bool shown) override;
  void LaunchControls(bool shown) override;
  void ScanControls(bool shown) override;
  void LoadScript(const std::string& source, const std::string& category, const std::string& recipe, bool saveable,
                  const std::string& saveIn) override;
  // All four strings are results. StateEngine takes an empty database to mean that there is no
  // script to select in the tree.
  void GetNormalScripDetails(std::string& database, std::string& category, std::string& recipe,
                             std::string& saved) override;
  void GetLastRunScripDetails(std::string& database, std::string& category, std::string& recipe,
                              std::string& saved) override;
  // The type goes in and the other four strings come out; showScanDocument uses them only when the
  // result is true.
  bool GetLastScanInfo(const std::string& type, std::string& database, std::string& project, std::string& experiment,
                       std::string& description) override;
  bool SetLastScanInfo(const std::string& type, const std::string& database, const std::string& project,
                       const std::string& experiment, const std::string& description) override;
  std::string ShowMeFuncType(std::string& positionList, std::string& templateName, std::string& recipe) override;
  long AddScriptcopy(const std::string& source, const std::string& project, const std::string& experiment,
                     const std::string& dataDatabase, const std::string& dataProject, const std::string& dataExperiment,
                     const std::string& comment) override;
  bool SaveSciptTypeAs(const std::string& type) override;
  void RefreshType(const std::string& type) override;
  void OpenTemplateEditorForCell(long row) override;
  // Column first here, row first in entercell.
  void CommitScriptCell(long column, long row) override;
  void entercell(long row, long column) override;

 private:
  // The window, or its child, of that name; a name it does not hold is error 91.
  template <class Control>
  Control* control(const com::Variant& name) const;

  // Neither reference is owned: the script and the window must both outlive this object.
  vornscript::VornScript& script_;
  // Root of the name search, and itself a possible match.
  QWidget& window_;
};

}  // namespace vorncap
