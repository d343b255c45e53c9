/*
 * Takes a run from the start request to the interpreter, and stops before handing over if a check
 * fails or the user declines. RunStart::Run works out the kind of run, reads the positions of a
 * "PT M" run into positions_, checks the names and then picks one of three overwrite checks. Those
 * delete old results through replaceDocument, which acts on whatever experiment name the document
 * holds at that moment, so the position and quick checks set and restore that name around it.
 * handOver comes last and returns only after StartRun has.
 */
#include "vornrun/RunStart.h"

#include "dao/Database.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "ui/NoCase.h"
#include "vb/Strings.h"
#include "vorncore/PositionList.h"
#include "vorncore/ProjectLoader.h"

namespace vornrun {
namespace {

constexpr const char* kDeleteQuestion = "You are about to delete capture results.  Do you want to continue?";
constexpr const char* kCompromised =
    "Unable to proceed. Reduced data for the for this experiment would be compromised.";
constexpr const char* kBadPositions = "The Position list is not correctly defined.  Please correct and retry.";

bool asked(const std::string& question) { return ui::msgBox(question, ui::vbYesNo | ui::vbQuestion) == ui::vbYes; }

// Counts the rows by stepping through them, as a DAO recordset's own count is complete only once
// its last row was visited. Without an open project database the result is 0, which Run reports as
// a bad position list.
long positionRows(vorncore::ProgramDatabases& databases, const std::string& table) {
  if (!databases.CurrentProjectDb) return 0;
  auto query = databases.CurrentProjectDb->QueryDefs("qrytblpositiontabls");
  query->Parameters("tparm")->Value(com::Variant(table));
  auto rows = query->OpenRecordset(dao::dbOpenSnapshot);
  long n = 0;
  for (; !rows->Eof(); rows->MoveNext()) ++n;
  return n;
}

}  // namespace

// The four region types run as one kind, whatever their case: "survey" gives "MRS". Other types
// come back unchanged, so Run's later test for "PT M" depends on case.
std::string RunKindOf(const std::string& funcType) {
  for (const char* region : {"Unscanned", "Survey", "ResHi", "HiSen"})
    if (ui::equalNoCase(funcType, region)) return "MRS";
  return funcType;
}

RunStart::RunStart(RunStartParts parts, RunSession& run) : parts_(std::move(parts)), run_(run) {}

void RunStart::Run(const std::string& state, short RunStartMode) {
  auto& script = parts_.script;
  if (script.inScan()) {
    ui::msgBox("You already have a scan in process.  Action aborted");
    return;
  }
  const bool scriptEditing = ui::equalNoCase(state, "ScriptEditing");
  const bool quickMode = ui::equalNoCase(state, "QuickMode");
  std::string kind;
  // positions_ outlives the call, so the last run's list is cleared before the new kind is known.
  positions_.clear();
  if (!quickMode) {
    std::string positionList, templateName, recipe;
    kind = RunKindOf(script.ShowMeFuncType(positionList, templateName, recipe));
    run_.runKind(kind);
    if (kind == "PT M") {
      if (!recipe.empty()) {
        ui::msgBox(
            "The [Recipe] cell is for furture use.  At this time please be shure cell is empty.  Select OK and "
            "delete all characters.");
        return;
      }
      long n = positionRows(parts_.databases, templateName);
      if (scriptEditing && parts_.documents.expName().size() > 35) {
        ui::msgBox("Please shorten the length of the Experiment name to less than 35 characters.");
        return;
      }
      // A table without rows has no positions to run.
      if (n == 0) {
        ui::msgBox(kBadPositions);
        return;
      }
      positions_ = vorncore::ParsePositionList(positionList, n);
    }
  }
  if (!checkNames(quickMode)) return;
  // The run replaces the Last Run copy with the shown one: a changed Last Run copy is offered first.
  if (!ui::equalNoCase(state, "LastRunMode") && !script.savedirtyScript("Last Run")) return;
  if (parts_.window.Appendchk() != 0) {
    // quickMode is tested first because kind is still empty then. With Appendchk at 0 no old
    // results are looked for or deleted here.
    const bool goesOn = quickMode        ? quickOverwriteCheck()
                        : kind == "PT M" ? positionOverwriteCheck()
                                         : singleOverwriteCheck();
    if (!goesOn) return;
  }
  handOver(state, RunStartMode);
}

bool RunStart::checkNames(bool quickMode) {
  auto& documents = parts_.documents;
  auto& viewer = parts_.viewer;
  if (viewer.cdoc() && viewer.docDirty()) viewer.saveCDocInPlace();
  // The trimmed names are written back, so a name of blanks becomes empty and is refused below.
  documents.projectName(vb::Trim(documents.projectName()));
  documents.expName(vb::Trim(documents.expName()));
  if (ui::equalNoCase(documents.projectName(), "NewProject")) {
    ui::msgBox("You must change the names in the capture document before continuing.");
    return false;
  }
  if (documents.projectName().empty() || documents.expName().empty()) {
    ui::msgBox("You must enter a project and experiment name before continuing.");
    return false;
  }
  // The colon also separates the position in names such as "ab:Pos3", which positionOverwriteCheck
  // builds. Quick runs skip this test.
  if (!quickMode && documents.expName().find_first_of(":;,\"") != std::string::npos) {
    ui::msgBox("You may not use : ; , or \" in you Experiment names.");
    return false;
  }
  return true;
}

// Deletes the current experiment and opens a new document under the same names. If the deletion
// throws, the user sees the error and no new document is made, so a result of false has to stop
// the run.
bool RunStart::replaceDocument() {
  auto& documents = parts_.documents;
  try {
    documents.killAnExperiment(parts_.databases.CurrentProjectDbPath, documents.projectName(), documents.expName());
  } catch (const std::exception& error) {
    // Results that stay would be doubled by the run.
    ui::msgBox(errorText(error));
    return false;
  }
  documents.newDoc(parts_.databases.CurrentProjectDbPath, documents.projectName(), documents.expName(),
                   documents.expDesc());
  return true;
}

// A negative verdict refuses the run, a positive one needs the user's consent, and 0 goes on
// without a question.
bool RunStart::singleOverwriteCheck() {
  auto& documents = parts_.documents;
  const long verdict = documents.curDocExist();
  if (verdict < 0) {
    ui::msgBox(kCompromised, ui::vbExclamation);
    return false;
  }
  if (verdict > 0 && !asked(kDeleteQuestion)) return false;
  if (!replaceDocument()) return false;
  parts_.deleteSavedExperiments(documents.projectName(), documents.expName());
  return true;
}

bool RunStart::positionOverwriteCheck() {
  auto& documents = parts_.documents;
  // Positions are read from index 1 on, so a usable list has at least two entries.
  if (positions_.size() < 2 || positions_[1] < 0) {
    ui::msgBox(kBadPositions);
    return false;
  }
  const std::string base = vb::Trim(documents.expName());
  long verdict = vorncore::MergeDocExistStatus(documents.curDocExist(), 0);
  std::string list = verdict > 0 ? base + " [nontable]" : "";
  const auto positionName = [&](long p) { return base + ":Pos" + std::to_string(p); };
  // Each position has its own experiment, looked up by giving the document that name for a moment.
  // Entries without results are set to 0, which the deleting loop skips: with positions 1, 3 and 5
  // and results only for 3, they become 0, 3, 0 and only ":Pos3" is replaced.
  for (size_t i = 1; i < positions_.size(); ++i) {
    documents.expName(positionName(positions_[i]));
    const long v = documents.curDocExist();
    if (v != 0) {
      verdict = vorncore::MergeDocExistStatus(v, verdict);
      list += " " + std::to_string(positions_[i]);
    } else {
      positions_[i] = 0;
    }
  }
  // The plain name comes back before any return below, so a refused run does not leave a
  // position's name in the document.
  documents.expName(base);
  if (verdict < 0) {
    ui::msgBox("Unable to proceed. Reduced data for the for the following positions would be compromised.\r\n" + list +
                   "\r\nPlease change experiment name.",
               ui::vbExclamation);
    return false;
  }
  if (verdict == 0) {
    if (!replaceDocument()) return false;
    parts_.deleteSavedExperiments(documents.projectName(), documents.expName());
    return true;
  }
  if (!asked("You are about to delete capture results for positions " + list + ".  Do you want to continue?"))
    return false;
  for (size_t i = 1; i < positions_.size(); ++i) {
    if (positions_[i] <= 0) continue;
    documents.expName(positionName(positions_[i]));
    const bool replaced = replaceDocument();
    // Restored before the result is tested, so that a failed deletion also ends with the plain
    // name.
    documents.expName(base);
    if (!replaced) return false;
  }
  return true;
}

// The check and the replacement both run under the name with ":POS1" added, and the plain name is
// put back on either outcome.
bool RunStart::quickOverwriteCheck() {
  auto& documents = parts_.documents;
  const std::string base = vb::Trim(documents.expName());
  documents.expName(base + ":POS1");
  const long verdict = documents.curDocExist();
  bool goesOn = false;
  if (verdict < 0)
    ui::msgBox(kCompromised, ui::vbExclamation);
  else if (verdict == 0 || asked(kDeleteQuestion))
    goesOn = replaceDocument();
  documents.expName(base);
  return goesOn;
}

void RunStart::handOver(const std::string& state, short mode) {
  auto& script = parts_.script;
  auto& window = parts_.window;
  auto& documents = parts_.documents;
  auto& viewer = parts_.viewer;
  const bool lastRun = ui::equalNoCase(state, "LastRunMode");
  const std::string copy = lastRun ? "Last Run" : ui::equalNoCase(state, "QuickMode") ? "Quick" : "Normal";
  script.SetLastScanInfo(copy, viewer.dbPath(), documents.projectName(), documents.expName(), documents.expDesc());
  if (!lastRun) {
    // Read before runCopy and fillList, which could move the grid; showGridRow puts this row back
    // later.
    const long position = window.gridPosition();
    script.runCopy(copy);
    if (copy == "Normal") window.fillList();
    window.ScriptTab(2);
    if (copy == "Normal") {
      ui::doEvents();
      script.setScanning(true);
      window.showGridRow(position);
      viewer.unSetZoom();
    } else {
      window.showGridRow(position);
      script.setScanning(true);
    }
  } else {
    script.setScanning(true);
    viewer.unSetZoom();
  }
  // inScan stays set while StartRun works, which is what makes Run turn down a second start.
  script.inScan(true);
  run_.interpreter().StartRun(mode);
  if (lastRun) script.setScanning(false);
  script.inScan(false);
  script.ScanControls(false);
  script.LaunchControls(true);
}

}  // namespace vornrun
