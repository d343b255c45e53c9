/*
 * Carries out the clicks on the window's tool bar. ActiveBar1_ToolClick picks the operation by the
 * tool's name, and the operations act on the window's document control, viewer and project browser
 * through their automation members. Most of those calls are wrapped in ignoringErrors, so a
 * failing control does not stop the steps after it; the save operations report their failures in a
 * message instead. Operations that need a document get it from currentDocument and stop, or go on
 * without one, when it is null.
 */
#include "MenuCommands.h"

#include <array>
#include <filesystem>

#include "AnalysisBar.h"
#include "ErrorParts.h"
#include "PrintTool.h"
#include "frmDocSaveAs.h"
#include "frmPlotwise.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "ui/DialogService.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "vb/Strings.h"
#include "vorndialogs/AboutBox.h"
#include "vornexport/frmExp.h"
#include "vornexport/frmScofield.h"

namespace analysis {
namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
// The error number saveAnalysis passes over without a message.
constexpr long kOverwriteDeclined = 6667;

// A step whose failure the tool passes over.
template <class Step>
void ignoringErrors(Step step) {
  // Only exceptions derived from std::exception are swallowed. Steps sharing one call stand or
  // fall together: the first that throws skips the rest of that lambda.
  try {
    step();
  } catch (const std::exception&) {}
}

void saveAsFailed(const std::exception& error) {
  ui::msgBox("An error occured while attempting to create the save as document.  The error was '" +
             partsOf(error).description + "'.  The save as operation was aborted.");
}

// The viewer's document, null when it has none or one without spectra.
com::ComPtr<IDispatch> currentDocument(IDispatch* viewer, IDispatch* control) {
  Variant doc = getProperty(viewer, "cdoc");
  // The variant's type is tested before its pointer is read, since the property may hold something
  // other than an object. Whether there are spectra is asked of the document control, not of the
  // viewer.
  if (doc.type() != VT_DISPATCH || !doc.pdispVal || getProperty(control, "IsEmpty").toBool()) return {};
  return com::ComPtr<IDispatch>(doc.pdispVal);
}

}  // namespace

void MenuCommands::ActiveBar1_BandOpen(ui::Band& band) { FillMostRecent(band, *window_.state().programDb); }

void MenuCommands::ActiveBar1_ToolClick(ui::Tool& tool) {
  // The name is lowered once here, so the names compared below must be written in lower case or
  // they can't match.
  const std::string name = vb::LCase(tool.name().toStdString());
  if (name == "mnunewdoc")
    newDocument();
  else if (name == "open")
    openProject();
  else if (name == "mnuexport")
    exportDocument();
  else if (name == "compact")
    requestCompaction();
  else if (name == "mnumr1" || name == "mnumr2" || name == "mnumr3" || name == "mnumr4")
    openMostRecent(tool);
  else if (name == "mnuproject")
    arrange(tool, "Project");
  else if (name == "mnurecipe")
    arrange(tool, "Recipe");
  else if (name == "save")
    saveInPlace();
  else if (name == "saveas")
    saveAs();
  else if (name == "exit")
    window_.close();
  else if (name == "print")
    print();
  else if (name == "savedoc")
    saveAnalysis(false);
  else if (name == "savedocas")
    saveAnalysis(true);
  else if (name == "mnurevnbr")
    about();
  else if (name == "mnuscofield")
    editCrossSections();
}

void MenuCommands::newDocument() {
  const com::ComPtr<IDispatch> doc = currentDocument(window_.ViewCtl1(), window_.DocCtl1());
  if (!doc) return;
  // The question and the save share one step: if either fails, the document is still closed below.
  ignoringErrors([&] {
    if (getProperty(doc.get(), "IsDirty").toBool() &&
        ui::msgBox("The current document is unsaved.  Would you like to save it now?", ui::vbQuestion | ui::vbYesNo) ==
            ui::vbYes)
      callMethod(window_.DocCtl1(), "SaveCurrentDoc");
  });
  ignoringErrors([&] { callMethod(window_.DocCtl1(), "CloseDoc"); });
  // The emptied document holds nothing left to save.
  ignoringErrors([&] { putProperty(doc.get(), "IsDirty", Variant(false)); });
}

void MenuCommands::openProject() {
  ui::FileRequest request{.title = "Open", .filter = "Databases (*.mdb)|*.mdb|All files (*.*)|*.*"};
  request.fileName = "*.mdb";
  request.mustExist = true;
  const std::string chosen = ui::dialogs().openFile(request).value_or("*.mdb");
  window_.LoadProject(chosen);
  // The path is read back from the window rather than taken from the dialog, so the controls
  // follow the project the window reports after loading.
  ignoringErrors([&] { putProperty(window_.DocCtl1(), "DefaultDataDir", Variant(window_.CurrentProject())); });
  ignoringErrors([&] {
    // The argument is passed by reference, so the variant needs a name and must live until the
    // call returns.
    Variant shown(window_.CurrentProject());
    callMethod(window_.Gproject1(), "DispPath", {Variant::byRef(&shown)});
  });
}

void MenuCommands::exportDocument() {
  auto* form = new vornexport::frmExp();
  // Exported files go beside the open project, or into the data folder.
  const std::string project = window_.CurrentProject();
  // For a project at C:\data\survey.mdb the export folder is C:\data.
  form->ExportFolder =
      project.empty() ? fs::dataFolder().string() : std::filesystem::path(project).parent_path().string();
  form->show(false, &window_);
  // The form is already on screen; if reading the parameters fails it stays open without them.
  // With no document it receives a null one, together with the project and experiment names.
  ignoringErrors([&] {
    const com::ComPtr<IDispatch> doc = currentDocument(window_.ViewCtl1(), window_.DocCtl1());
    const com::ComPtr<IEDoc> edoc = doc ? doc.query<IEDoc>() : com::ComPtr<IEDoc>();
    IDispatch* control = window_.DocCtl1();
    form->Parameters(edoc.get(), getProperty(control, "ProjectName").toString(),
                     getProperty(control, "Expname").toString(), getProperty(control, "ExpDesc").toString());
  });
}

void MenuCommands::requestCompaction() {
  const std::string project = window_.CurrentProject();
  if (project.empty()) {
    ui::msgBox("You must have a database open before using this function.  Action Aborted!");
    return;
  }
  if (ui::msgBox("This function will shut down your application.  The database will be compacted when you open it "
                 "again.  Do you want to continue?",
                 ui::vbYesNo) != ui::vbYes)
    return;
  // The project's path is left in the registry value "Compact" before the window closes, so the
  // request outlasts this run.
  ignoringErrors([&] {
    if (auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey)) key->writeString("Compact", project);
  });
  window_.close();
}

void MenuCommands::openMostRecent(const ui::Tool& tool) {
  const std::string text = tool.text().toStdString();
  // The path starts after a nine-character prefix in the entry's text: of 30 characters the last
  // 21 are the path. A text of nine or fewer holds no path and is ignored.
  if (text.size() <= 9) return;
  window_.LoadProject(text.substr(9));
}

void MenuCommands::arrange(ui::Tool& tool, const std::string& arrangement) {
  // Without a project the browser has nothing to arrange; it takes the view when one opens.
  if (!window_.CurrentProject().empty())
    ignoringErrors([&] { putProperty(window_.Gproject1(), "SetCurrentView", Variant(arrangement)); });
  // The tools with the arrangement mark act as one group: all are unchecked first, then the
  // clicked one is checked, which leaves a single mark. Tools of the band without that mark keep
  // their state.
  if (ui::Band* band = window_.ActiveBar1->band("mnuViewBand")) {
    for (ui::Tool* each : band->tools())
      if (each->groupMark() == kArrangementMark) SetToolState(*each, kStateUnchecked);
  }
  SetToolState(tool, kStateChecked);
  // Set even when no project is open, so that the choice is kept for the next one.
  window_.SetCurrentView(arrangement);
}

void MenuCommands::saveInPlace() {
  if (!currentDocument(window_.ViewCtl1(), window_.DocCtl1())) {
    ui::msgBox("There is no document to save.  Action aborted.");
    return;
  }
  ignoringErrors([&] { callMethod(window_.DocCtl1(), "SaveCurrentDoc"); });
  ignoringErrors([&] { callMethod(window_.Gproject1(), "Refresh"); });
}

void MenuCommands::saveAs() {
  try {
    const com::ComPtr<IDispatch> doc = currentDocument(window_.ViewCtl1(), window_.DocCtl1());
    if (!doc) {
      ui::msgBox("There is no document to save.  Action aborted.");
      return;
    }
    // The order is path, name, description; the dialog fills the same array, and the indices below
    // rely on that order.
    std::array<std::string, 3> values = {getProperty(doc.get(), "DocPath").toString(),
                                         getProperty(doc.get(), "DocName").toString(),
                                         getProperty(doc.get(), "DocDescription").toString()};
    frmDocSaveAs dialog(&window_);
    if (!dialog.GetSaveAs(values)) return;
    std::error_code missing;
    // The error code overload makes a missing or unreadable path answer false instead of throwing,
    // so it gets its own message rather than the general one. The file must therefore exist
    // already.
    if (!std::filesystem::is_regular_file(values[0], missing)) {
      ui::msgBox("The document files you entered is not valid.  Action aborted.");
      return;
    }
    // The new path, name and description are put on the document before the save, which takes no
    // arguments of its own.
    putProperty(doc.get(), "DocPath", Variant(values[0]));
    putProperty(doc.get(), "DocName", Variant(values[1]));
    putProperty(doc.get(), "DocDescription", Variant(values[2]));
    callMethod(window_.DocCtl1(), "SaveCurrentDoc");
    putProperty(doc.get(), "IsDirty", Variant(false));
  } catch (const std::exception& error) { saveAsFailed(error); }
}

void MenuCommands::print() {
  // The files are written first, then the hook is run on the same viewer and table.
  WritePrintFiles(window_.ViewCtl1(), window_.Comptbl1(), fs::programFolder());
  RunPrintHook(window_.ViewCtl1(), window_.Comptbl1());
}

void MenuCommands::saveAnalysis(bool asNew) {
  long id = 0;
  try {
    id = callMethod(window_.DocCtl1(), asNew ? "ToviSaveCurrentDocAs" : "ToviSaveCurrentDoc").toLong();
  } catch (const com::ComError& error) {
    // Declining to overwrite is the user's own choice, so it ends the save without a message.
    // Other errors are shown.
    if (error.vbNumber() != kOverwriteDeclined) saveAsFailed(error);
    return;
  } catch (const std::exception& error) {
    saveAsFailed(error);
    return;
  }
  // An id below 1 names no saved analysis, so the browser is left as it is.
  if (id < 1) return;
  ignoringErrors([&] {
    // The browser is refreshed before the selection so that a newly saved analysis can be found in
    // it. If the refresh fails, the selection is skipped too.
    callMethod(window_.Gproject1(), "Refresh");
    Variant selected(id);
    callMethod(window_.Gproject1(), "SelectLoadDatasetUnit", {Variant::byRef(&selected)});
  });
}

void MenuCommands::about() {
  // Its Close button unloads it, which deletes it. One is open at a time; the instrument lines stay empty.
  if (ui::Form* open = ui::forms().find("frmHelpInfo")) open->unload();
  (new vorndialogs::AboutBox(
       {{"lblSoftTitle", "Data Analysis"}, {"LblSystemBus", ""}, {"lblJoyStick", ""}, {"lblMotionInt", ""}}))
      ->show(false, &window_);
}

void MenuCommands::editCrossSections() { vornexport::frmScofield::Load().show(false, &window_); }

}  // namespace analysis
