#pragma once
// What the core asks of the script object.
#include <memory>
#include <string>

#include "com/Variant.h"

namespace dao {
class Database;
}

namespace vorncore {

class ScriptPort {
 public:
  virtual ~ScriptPort() = default;

  virtual void programDb(std::shared_ptr<dao::Database> db) = 0;
  // The open project database, from which recipes and templates are copied.
  virtual void remoteDb(std::shared_ptr<dao::Database> db) = 0;
  virtual void init() = 0;
  virtual int scriptCount() const = 0;
  virtual bool normalExist() const = 0;
  virtual bool inScan() const = 0;
  virtual void inScan(bool scanning) = 0;

  // An empty owner location leaves the copy's location the recipe's database.
  virtual bool loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                              const std::string& type, bool fromSaved, const std::string& ownerLocation = {}) = 0;
  virtual bool runCopy(const std::string& type) = 0;
  // Shows the "Normal", "Last Run" or "Quick" working copy; false when there is none.
  virtual bool loadLast() = 0;
  virtual bool loadLastRun() = 0;
  virtual bool loadLastQuick() = 0;
  // The database path of the working copy; empty when there is none.
  virtual std::string lastNormalProject() const = 0;
  virtual std::string lastRunProject() const = 0;
  virtual std::string lastQuickProject() const = 0;
  virtual std::string currentScriptName() const = 0;
  virtual void recordLastExp(const std::string& project, const std::string& experiment, const std::string& comment) = 0;
  virtual bool changeScriptName(const std::string& type, const std::string& field, const std::string& text) = 0;
  virtual bool savelastScript(const std::string& kind) = 0;
  virtual void markLastScriptDirty() = 0;
  virtual std::string lastRunRecipeName() const = 0;
  virtual bool savedirtyScript(const std::string& kind) = 0;
  virtual void clearLocalScripts() = 0;
  virtual void setScanning(bool scanning) = 0;

  // The window's controls the object drives; `MyParent` empty cuts the link to the window.
  virtual void ORecipeView(const com::Variant& control) = 0;
  virtual void OExperimentView(const com::Variant& control) = 0;
  virtual void RunFromTopBtn(const com::Variant& control) = 0;
  virtual void RunOneBtn(const com::Variant& control) = 0;
  virtual void RunToBotBtn(const com::Variant& control) = 0;
  virtual void Xscript(const com::Variant& control) = 0;
  virtual void ExperimentRS(const com::Variant& control) = 0;
  virtual void ExpListRS(const com::Variant& control) = 0;
  virtual void PauseBtn(const com::Variant& control) = 0;
  virtual void Rewind(const com::Variant& control) = 0;
  virtual void cancelbtn(const com::Variant& control) = 0;
  virtual void Appendchk(const com::Variant& control) = 0;
  virtual void OPop1(const com::Variant& control) = 0;
  virtual void OPop2(const com::Variant& control) = 0;
  virtual void MyParent(const com::Variant& control) = 0;
  virtual void DupBtn(const com::Variant& control) = 0;
  virtual void UpBtn(const com::Variant& control) = 0;
  virtual void DownBtn(const com::Variant& control) = 0;
  virtual void NewBtn(const com::Variant& control) = 0;
  virtual void delBtn(const com::Variant& control) = 0;
  virtual void MUP(const com::Variant& control) = 0;
  virtual void MDN(const com::Variant& control) = 0;
  virtual void ScriptTab(const com::Variant& control) = 0;
  virtual std::shared_ptr<dao::Database> remoteDb() const = 0;
  virtual void ScriptState(bool shown) = 0;
  virtual void EditingControl(bool shown) = 0;
  virtual void LaunchControls(bool shown) = 0;
  virtual void ScanControls(bool shown) = 0;
  virtual void LoadScript(const std::string& source, const std::string& category, const std::string& recipe,
                          bool saveable, const std::string& saveIn = {}) = 0;
  // Database path, category, recipe and saved-with-data flag; unchanged when there is no copy.
  virtual void GetNormalScripDetails(std::string& database, std::string& category, std::string& recipe,
                                     std::string& saved) = 0;
  virtual void GetLastRunScripDetails(std::string& database, std::string& category, std::string& recipe,
                                      std::string& saved) = 0;
  virtual bool GetLastScanInfo(const std::string& type, std::string& database, std::string& project,
                               std::string& experiment, std::string& description) = 0;
  virtual bool SetLastScanInfo(const std::string& type, const std::string& database, const std::string& project,
                               const std::string& experiment, const std::string& description) = 0;
  // The function type of the current row; the position list is left alone when the row has none.
  virtual std::string ShowMeFuncType(std::string& positionList, std::string& templateName, std::string& recipe) = 0;
  // The new saved copy's ID, 0 when there is no Last Run copy.
  virtual long AddScriptcopy(const std::string& source, const std::string& project, const std::string& experiment,
                             const std::string& dataDatabase, const std::string& dataProject,
                             const std::string& dataExperiment, const std::string& comment) = 0;
  virtual bool SaveSciptTypeAs(const std::string& type) = 0;
  virtual void RefreshType(const std::string& type) = 0;
  virtual void OpenTemplateEditorForCell(long row) = 0;
  virtual void CommitScriptCell(long column, long row) = 0;
  virtual void entercell(long row, long column) = 0;
};

}  // namespace vorncore
