// Where the data of a run go, and the script stored with them.
#include <QAbstractButton>

#include "dao/Database.h"
#include "data/DataControl.h"
#include "grid/SheetView.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/TabStrip.h"
#include "vorncore/MainWindowPort.h"
#include "vornscript/SavedCopies.h"
#include "vornscript/VornScript.h"

namespace vornscript {

// Returns false and stores nothing when the type name is unknown. The recipe view and the run kind
// are taken from the main window at the time of the call, so call this while the window still
// shows the state that belongs to the scan.
bool VornScript::SetLastScanInfo(const std::string& ltype, const std::string& dbpath, const std::string& project,
                                 const std::string& experiment, const std::string& description) {
  const auto type = copyTypeNamed(ltype);
  if (!type) return false;
  constexpr short kExperimentView = 1;
  return copies().setScanInfo(*type, {dbpath, {project, experiment, description}},
                              window().RecipeView() == kExperimentView, window().CurrentRunKind());
}

// The four outputs are assigned together and only on success; after false the caller's strings
// still hold their old values.
bool VornScript::GetLastScanInfo(const std::string& ltype, std::string& dbpath, std::string& project,
                                 std::string& experiment, std::string& description) const {
  const auto type = copyTypeNamed(ltype);
  // An unknown type name becomes an empty result here, so it shares the one failure test below
  // with a copy that has no scan info.
  const auto info = type ? copies().scanInfo(*type) : std::nullopt;
  if (!info) return false;
  std::tie(dbpath, project, experiment, description) =
      std::tie(info->databasePath, info->dataSet.project, info->dataSet.experiment, info->dataSet.description);
  return true;
}

void VornScript::RecordLastExp(const std::string& project, const std::string& experiment,
                               const std::string& description) {
  copies().recordDataSet({project, experiment, description});
}

// The first project and experiment select the script to copy; dataProject, dataExperiment and
// comment are the names stored with the copy.
long VornScript::AddScriptcopy(const std::string& programPath, const std::string& project,
                               const std::string& experiment, const std::string& dataPath,
                               const std::string& dataProject, const std::string& dataExperiment,
                               const std::string& comment) {
  return addScriptCopy(programPath, project, experiment, dataPath, {dataProject, dataExperiment, comment});
}

}  // namespace vornscript
