/*
 * Takes one experiment from the user's choice of format to an exported file. Parameters drives the
 * whole path: it makes sure the institution and model are known, shows the source dialog, then
 * passes the document to the exporter that matches the chosen format. state_ carries the answer of
 * the dialog shown last, with "exit" standing for cancel, and each export method reports through
 * Outcome whether to announce success, close quietly or stay open. The institution and model are
 * kept in the registry and reread on each run; of the three exports only the VAMAS one uses them.
 */
#include "vornexport/frmExp.h"

#include <QPointer>
#include <sstream>
#include <system_error>

#include "fs/MachineRoot.h"
#include "fs/ReplaceFile.h"
#include "registry/Key.h"
#include "ui/DialogService.h"
#include "workbook/BookBuilder.h"
#include "vornexport/ExportCode.h"
#include "vornexport/Fakedata.h"
#include "vornexport/VamasMRSExporter.h"
#include "vornexport/frmInstrumentInfo.h"
#include "vornexport/frmSourceInfo.h"
#include "vorncore/ProgramDatabase.h"
#include "vorncore/RegistryValue.h"

namespace vornexport {
namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* kNotSet = "Not set";
constexpr const char* kExit = "exit";
constexpr const char* kCancelled = "Unable to process Experiment Name as a vaild filename";
constexpr const char* kNoFileName = "You must enter a file name for this function to work.  Action aborted!";
constexpr const char* kNoSpectrum =
    "You must have a current spectrum in the graph window to perform this operation.  Action aborted!";
constexpr const char* kDone = "Out put successful.";
// The common dialog's error when its Cancel was pressed.
constexpr long kCancelError = 32755;

// Throws instead of returning an empty key, so callers can read and write without testing the
// result.
registry::Key configurationKey() {
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
  if (!key) throw com::ComError(E_FAIL, std::string("The registry key ") + kConfigurationKey + " cannot be opened");
  return std::move(*key);
}

// The stored text, or "Not set" written in place of a missing or empty one.
std::string storedOrNotSet(registry::Key& key, const char* name) {
  std::string value = vorncore::readText(key, name);
  if (!value.empty()) return value;
  // The placeholder is stored as well as returned, and Parameters later compares against the same
  // text to decide whether the user must be asked.
  key.writeString(name, kNotSet);
  return kNotSet;
}

}  // namespace

// Turns an experiment name into a file name to offer in the dialog: the first colon is dropped,
// slashes, backslashes and control characters become underscores. "Run 7: C1s/O1s" with ".vms"
// gives "Run 7 C1s_O1s.vms".
std::string proposedFileName(const std::string& experiment, const std::string& extension) {
  std::string name = experiment;
  if (auto colon = name.find(':'); colon != std::string::npos) name.erase(colon, 1);
  // Without the cast to unsigned, bytes from 0x80 up, as in UTF-8 text, would be negative where
  // char is signed and would be replaced as control characters.
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return name + extension;
}

frmExp::frmExp() : ui::Form("frmExp") {
  setWindowTitle("Export");
  setFixedSize(300, 60);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(8, 8, 284, 44);
  ExportFolder = vorncore::programDatabases().CurrentProjectFolder;
}

void frmExp::Parameters(IEDoc* doc, const std::string& project, const std::string& experiment,
                        const std::string& description) {
  // With the instrument already known, this value still stands if the source dialog is gone before
  // its answer can be read, and the run then ends as cancelled.
  state_ = kExit;
  readInstrument();
  // One missing value is enough to ask for both; the dialog is skipped when both are stored.
  if ((institution_ == kNotSet || model_ == kNotSet) && !askInstrument()) {
    ui::msgBox(kCancelled);
    unload();
    return;
  }
  // The QPointer turns null if the form is deleted while it is shown, which is why it is tested
  // before the answers are read.
  QPointer<frmSourceInfo> source = new frmSourceInfo;
  source->prams(kExit, project, experiment, description);
  source->show(true, this);
  if (source) {
    state_ = source->FormatState();
    allRegions_ = source->allRegions();
    source->unload();
  }
  if (state_ == kExit) {
    ui::msgBox(kCancelled);
    unload();
    return;
  }
  // Stands for a state that matches none of the formats below: the form then closes without a
  // success message.
  Outcome outcome = Outcome::NothingWritten;
  if (state_ == "Vamas")
    outcome = exportVamas(doc, experiment, allRegions_);
  else if (state_ == "Excel")
    outcome = exportExcel(doc, experiment, allRegions_);
  else if (state_ == "fakedata")
    outcome = exportFakedata(doc);
  // Stay means the file dialog came back without a name; the form is left loaded.
  if (outcome == Outcome::Stay) return;
  if (outcome == Outcome::Written) ui::msgBox(kDone);
  unload();
}

void frmExp::readInstrument() {
  registry::Key key = configurationKey();
  institution_ = storedOrNotSet(key, "Institution");
  model_ = storedOrNotSet(key, "VornModel");
}

bool frmExp::askInstrument() {
  QPointer<frmInstrumentInfo> info = new frmInstrumentInfo;
  info->Pram(institution_, model_);
  info->show(true, this);
  state_ = info->cancelstate();
  // The answers are copied out before the form is unloaded.
  std::tie(institution_, model_) = info->results();
  info->unload();
  if (state_ == kExit) return false;
  // Reached only after Next, so a cancelled dialog leaves the placeholder in the registry and the
  // following export asks again.
  registry::Key key = configurationKey();
  key.writeString("VornModel", model_);
  key.writeString("Institution", institution_);
  return true;
}

// Cancel is raised as an error and not returned, so an empty result has one meaning: the dialog
// was confirmed without a name, and the user has been told.
std::string frmExp::askFile(const std::string& filter, const std::string& proposed) {
  ui::FileRequest request;
  request.title = "Export File Dialog";
  request.filter = filter;
  request.initialFolder = ExportFolder;
  request.fileName = proposed;
  request.overwritePrompt = true;
  auto file = ui::dialogs().saveFile(request);
  if (!file) throw com::ComError(com::vbErrorCode(kCancelError), "Cancel was selected.");
  if (file->empty()) ui::msgBox(kNoFileName);
  return *file;
}

frmExp::Outcome frmExp::exportVamas(IEDoc* doc, const std::string& experiment, bool allRegions) {
  const std::string file = askFile("Vamas format(*.vms)|*.vms", proposedFileName(experiment, ".vms"));
  if (file.empty()) return Outcome::Stay;
  if (!doc) return Outcome::NothingWritten;
  // The whole text first: an export that fails leaves the file that was there as it was.
  std::ostringstream text;
  VamasMRSExporter exporter;
  exporter.Institution = institution_;
  exporter.InstrumentModel = model_;
  exporter.Export(doc, text, allRegions);
  // File system failures are translated to a ComError with code 75, the exception type used for
  // the other failures here.
  try {
    fs::replaceFile(file, text.str());
  } catch (const std::system_error&) { throw com::ComError(com::vbErrorCode(75), "Path/File access error: " + file); }
  return Outcome::Written;
}

frmExp::Outcome frmExp::exportExcel(IEDoc* doc, const std::string& experiment, bool allRegions) {
  Label1->setText("Setting up EXCEL spreadsheet.");
  // The destructor clears the label on every way out, including the exception askFile throws on
  // Cancel.
  struct ClearLabel {
    QLabel* label;
    ~ClearLabel() { label->clear(); }
  } clear{Label1};
  if (!doc) return Outcome::NothingWritten;
  const std::string file = askFile("Excel workbook(*.xlsx)|*.xlsx", proposedFileName(experiment, ".xlsx"));
  if (file.empty()) return Outcome::Stay;
  workbook::BookBuilder book(file, workbook::openWithDesktop);
  return ExportCode::ExportDocToExcel(doc, allRegions, book) ? Outcome::Written : Outcome::NothingWritten;
}

frmExp::Outcome frmExp::exportFakedata(IEDoc* doc) {
  com::ComPtr<IDatasetCollection> datasets;
  LONG count = 0;
  if (doc) COM_CHECK(doc->get_Datasets(datasets.out()));
  // The count stays 0 without a document or a collection, so both cases end in the same message as
  // an empty collection.
  if (datasets) COM_CHECK(datasets->get_Count(&count));
  if (count < 1) {
    ui::msgBox(kNoSpectrum);
    return Outcome::NothingWritten;
  }
  com::ComPtr<ISpectrumDataset> first;
  COM_CHECK(datasets->get_Item(com::Variant(1), first.out()));
  // No file name is asked for here; the output goes to the program folder.
  writeFakedata(first.get(), fs::programFolder());
  return Outcome::Written;
}

}  // namespace vornexport
