/*
 * Turns calls on the application's ports into text lines that a test can compare, and plays back
 * answers the test has prepared. Simple setters record their line first and then keep the value in
 * a field, so a test can check either the log or the resulting state. Calls with results draw on a
 * dedicated field or on the answers map behind call, put and out, where a result is keyed by
 * member name and an output argument by member and argument joined with a dot. Tests compare whole
 * lines, so changing the wording, spacing or order of a line breaks their expectations.
 */
#include "vorncoretesting/RecordingPorts.h"

#include <algorithm>

#include "dao/Database.h"
#include "dao/Recordset.h"

namespace vorncore::testing {
namespace {

std::string flag(bool value) { return value ? "true" : "false"; }

// A space goes in only once the line has text, so an empty first part vanishes, while a later
// empty part still leaves its separator: {"loadDoc", "db", "", "x"} becomes "loadDoc db  x" with
// two spaces.
std::string joined(std::initializer_list<std::string> parts) {
  std::string line;
  for (const auto& part : parts) line += (line.empty() ? "" : " ") + part;
  return line;
}

// A null pointer is written as "none", which lets a port log that it was handed no database
// without dereferencing it.
std::string nameOf(const std::shared_ptr<dao::Database>& db) { return db ? db->Name() : "none"; }

// Empty, Null and objects get fixed words, so a log line keeps them apart from an empty string and
// from one another. Booleans go through flag to match the lines built elsewhere. An object's
// identity does not show, so a test that cares which object was passed must check it in another
// way.
std::string textOf(const com::Variant& value) {
  switch (value.type()) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_BOOL: return flag(value.toBool());
    case VT_DISPATCH:
    case VT_UNKNOWN: return "object";
    default: return value.toString();
  }
}

}  // namespace

// Logs the member with its values, then returns the answer prepared under the bare member name.
// With no such answer the result is a default Variant, which callers convert with toShort, toBool
// and the like. For example, call("frmSaveExp", {"P", "C", "R"}) records "frmSaveExp P C R".
com::Variant CallLog::call(const std::string& member, std::initializer_list<com::Variant> values) const {
  std::string line = member;
  for (const auto& value : values) line += " " + textOf(value);
  record(line);
  // The lookup uses find because the method is const and a question must not add an entry to
  // answers.
  auto it = answers.find(member);
  return it == answers.end() ? com::Variant() : it->second;
}

// Stores the value under the key that call reads, so a later call with the same member returns
// what was last put. A second put replaces the first.
void CallLog::put(const std::string& member, const com::Variant& value) {
  record(member + " " + textOf(value));
  answers[member] = value;
}

// Overwrites the argument only when the test prepared an entry such as "frmSaveRecipe.project";
// otherwise the caller's value stays as it was passed in. Nothing is recorded here, because the
// calling method has already written its line.
void CallLog::out(const std::string& member, const std::string& argument, std::string& value) const {
  auto it = answers.find(member + "." + argument);
  if (it != answers.end()) value = it->second.toString();
}

void RecordingMainWindow::setCaption(const std::string& text) {
  record("setCaption " + text);
  caption = text;
}

void RecordingMainWindow::setBusyPointer(bool value) {
  record("setBusyPointer " + flag(value));
  busy = value;
}

// Leaves no line in the log, so a test can count tools without disturbing the calls it compares.
// An unknown band counts as 0 and is not created.
int RecordingMainWindow::toolCount(const std::string& band) const {
  auto it = bands.find(band);
  return it == bands.end() ? 0 : static_cast<int>(it->second.size());
}

void RecordingMainWindow::removeTool(const std::string& band, const std::string& name) {
  record(joined({"removeTool", band, name}));
  // Each tool of that name goes, not just the first. Indexing creates the band when it is missing,
  // which toolCount reports as 0 just as before.
  std::erase_if(bands[band], [&](const Tool& tool) { return tool.name == name; });
}

void RecordingMainWindow::addTool(const std::string& band, const Tool& tool) {
  // The line carries band, name, id, caption and the first-entry flag in that order, as in
  // "addTool FMPopup Mnu1 3 c.mdb true". The tool is appended without a check for duplicates.
  record(joined({"addTool", band, tool.name, std::to_string(tool.id), tool.caption, flag(tool.firstEntry)}));
  bands[band].push_back(tool);
}

// Leaves only a line in the log; the tools kept in bands are not changed.
void RecordingMainWindow::setToolChecked(const std::string& tool, bool checked) {
  record(joined({"setToolChecked", tool, flag(checked)}));
}

void RecordingMainWindow::setStatusText(int panel, const std::string& text) {
  record(joined({"setStatusText", std::to_string(panel), text}));
}

void RecordingMainWindow::stateEngine(const std::string& action, const std::vector<com::Variant>& values) {
  std::string line = "stateEngine " + action;
  // Only Null has its own word here, unlike in textOf, so booleans, Empty and objects appear as
  // whatever toString yields. Switching to textOf could change lines that tests expect.
  for (const auto& value : values) line += " " + (value.isNull() ? std::string("Null") : value.toString());
  record(line);
}

void RecordingMainWindow::fillList() { record("fillList"); }

void RecordingMainWindow::setTreeProject(const std::string& saved, const std::string& category,
                                         const std::string& recipe) {
  record(joined({"setTreeProject", saved, category, recipe}));
}

void RecordingMainWindow::showMotionControlPanel(bool show) { record("showMotionControlPanel " + flag(show)); }

void RecordingDocumentControl::projectName(const std::string& name) {
  record("projectName " + name);
  project = name;
}

void RecordingDocumentControl::expName(const std::string& name) {
  record("expName " + name);
  experiment = name;
}

void RecordingDocumentControl::expDesc(const std::string& text) {
  record("expDesc " + text);
  description = text;
}

void RecordingDocumentControl::defaultDataDir(const std::string& path) {
  record("defaultDataDir " + path);
  dataDir = path;
}

void RecordingDocumentControl::scriptCopyId(long id) {
  record("scriptCopyId " + std::to_string(id));
  copyId = id;
}

void RecordingDocumentControl::lockProjTxt(bool locked) { record("lockProjTxt " + flag(locked)); }
void RecordingDocumentControl::lockExptTxt(bool locked) { record("lockExptTxt " + flag(locked)); }
void RecordingDocumentControl::lockExpDesc(bool locked) { record("lockExpDesc " + flag(locked)); }

// The result is whatever the test put in loadDocAnswer. The texts go only into the log, so
// project, experiment and description keep the values given through their own setters.
bool RecordingDocumentControl::loadDoc(const std::string& database, const std::string& projectText,
                                       const std::string& experimentText, const std::string& descriptionText) {
  record(joined({"loadDoc", database, projectText, experimentText, descriptionText}));
  return loadDocAnswer;
}

void RecordingDocumentControl::newDoc(const std::string& database, const std::string& projectText,
                                      const std::string& experimentText, const std::string& comment) {
  record(joined({"newDoc", database, projectText, experimentText, comment}));
}

long RecordingDocumentControl::curDocExist() {
  record("curDocExist");
  return docExistAnswer;
}

void RecordingDocumentControl::killAnExperiment(const std::string& database, const std::string& projectText,
                                                const std::string& experimentText) {
  record(joined({"killAnExperiment", database, projectText, experimentText}));
}

void RecordingDocumentControl::killAProject(const std::string& database, const std::string& projectText) {
  record(joined({"killAProject", database, projectText}));
}

void RecordingViewerControl::isScanning(bool value) {
  record("isScanning " + flag(value));
  scanning = value;
}

void RecordingViewerControl::docDirty(bool value) {
  record("docDirty " + flag(value));
  dirty = value;
}

// The line tells only whether a dataset was given; which one it was has to be checked through
// spectrum.
void RecordingViewerControl::currentSpectrum(ISpectrumDataset* value) {
  record(std::string("currentSpectrum ") + (value ? "set" : "none"));
  spectrum = value;
}

void RecordingViewerControl::isTemp(bool temporary) { record("isTemp " + flag(temporary)); }

void RecordingViewerControl::currentCycle(short value) {
  record("currentCycle " + std::to_string(value));
  currentCycleValue = value;
}

void RecordingViewerControl::currentGroupId(long value) {
  record("currentGroupId " + std::to_string(value));
  groupId = value;
}

void RecordingViewerControl::currentElement(const std::string& element) { record("currentElement " + element); }

// The flag is both input and output. It is forced to true when no document is held yet or when
// null is passed, and the held document changes only if the flag ends up true. With A held,
// passing B with false keeps A and leaves the flag false; passing null with false clears A and
// returns true.
void RecordingViewerControl::toviTryLoadDoc(IEDoc* doc, bool& replace) {
  // Logged before the flag can change, so the line shows what the caller asked for.
  record(joined({"toviTryLoadDoc", doc ? "doc" : "none", flag(replace)}));
  if (!document || doc == nullptr) replace = true;
  if (replace) document = doc;
}

void RecordingViewerControl::updateDocList() { record("updateDocList"); }

bool RecordingViewerControl::dpList(bool depthProfile) {
  record("dpList " + flag(depthProfile));
  return true;
}

// The dataset is neither used nor logged; the answer is the same for any of them.
short RecordingViewerControl::maxCycle(ISpectrumDataset*) {
  record("maxCycle");
  return maxCycleAnswer;
}

void RecordingViewerControl::deleteGroup(long group, const std::string& element) {
  record(joined({"deleteGroup", std::to_string(group), element}));
}

void RecordingViewerControl::deleteSpectrum(short number) { record("deleteSpectrum " + std::to_string(number)); }

void RecordingViewerControl::docPrefix(const std::string& prefix) { record("docPrefix " + prefix); }
void RecordingViewerControl::projectName(const std::string& name) { record("projectName " + name); }
void RecordingViewerControl::experimentName(const std::string& name) { record("experimentName " + name); }
void RecordingViewerControl::docDescription(const std::string& text) { record("docDescription " + text); }
void RecordingViewerControl::appDir(const std::string& folder) { record("appDir " + folder); }

void RecordingViewerControl::programDb(std::shared_ptr<dao::Database> db) {
  // The name has to be read before the move below, which leaves db empty and would turn the line
  // into "none".
  record("programDb " + nameOf(db));
  database = std::move(db);
}

// Reports success each time and keeps only the database path; the other texts can be checked in
// the log alone.
bool RecordingViewerControl::newDocObj(const std::string& db, const std::string& project, const std::string& experiment,
                                       const std::string& comment) {
  record(joined({"newDocObj", db, project, experiment, comment}));
  path = db;
  return true;
}

void RecordingViewerControl::saveCDocInPlace(bool appendOnly) {
  // The argument shows up as an extra word when true and leaves no trace when false, unlike the
  // true or false written for other flags.
  record(appendOnly ? "saveCDocInPlace appendOnly" : "saveCDocInPlace");
}

void RecordingViewerControl::killExperiment(const std::string& db, const std::string& project,
                                            const std::string& experiment) {
  record(joined({"killExperiment", db, project, experiment}));
}

void RecordingViewerControl::clear() { record("clear"); }
void RecordingViewerControl::clearDp() { record("clearDp"); }
void RecordingViewerControl::updateSpecList() { record("updateSpecList"); }
void RecordingViewerControl::unSetZoom() { record("unSetZoom"); }

void RecordingScript::programDb(std::shared_ptr<dao::Database> db) {
  record("programDb " + nameOf(db));
  program = std::move(db);
}

void RecordingScript::remoteDb(std::shared_ptr<dao::Database> db) {
  record("remoteDb " + nameOf(db));
  // The script shares ownership of the database from here on, so a test can compare this pointer
  // with the current project database.
  remote = std::move(db);
}

void RecordingScript::init() { record("init"); }

void RecordingScript::inScan(bool value) {
  record("inScan " + flag(value));
  scanning = value;
}

bool RecordingScript::loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                                     const std::string& type, bool fromSaved, const std::string& ownerLocation) {
  // The owner location is added separately so that a call without one has no trailing space, which
  // joined would have left behind.
  std::string line = joined({"loadScriptType", source, project, recipe, type, flag(fromSaved)});
  record(ownerLocation.empty() ? line : line + " " + ownerLocation);
  // The script methods that return a plain success flag share this one answer, except
  // GetLastScanInfo, which looks up its own. To let a load succeed and a later save fail, a test
  // must change answer between the two calls.
  return answer;
}

bool RecordingScript::runCopy(const std::string& type) {
  record("runCopy " + type);
  return answer;
}

bool RecordingScript::loadLast() {
  record("loadLast");
  return answer;
}

bool RecordingScript::loadLastRun() {
  record("loadLastRun");
  return answer;
}

bool RecordingScript::loadLastQuick() {
  record("loadLastQuick");
  return answer;
}

void RecordingScript::recordLastExp(const std::string& project, const std::string& experiment,
                                    const std::string& comment) {
  record(joined({"recordLastExp", project, experiment, comment}));
}

bool RecordingScript::changeScriptName(const std::string& type, const std::string& field, const std::string& text) {
  record(joined({"changeScriptName", type, field, text}));
  return answer;
}

bool RecordingScript::savelastScript(const std::string& kind) {
  record("savelastScript " + kind);
  return answer;
}

void RecordingScript::markLastScriptDirty() { record("markLastScriptDirty"); }

bool RecordingScript::savedirtyScript(const std::string& kind) {
  record("savedirtyScript " + kind);
  return answer;
}

void RecordingScript::clearLocalScripts() { record("clearLocalScripts"); }

// Writes the same field as inScan, so scanning holds the value of whichever was called last; only
// the log tells them apart.
void RecordingScript::setScanning(bool value) {
  record("setScanning " + flag(value));
  scanning = value;
}

void RecordingScriptHost::CancelScanRequest() {
  record("CancelScanRequest");
  // The handler runs after the line is recorded, so lines it causes follow this one. An empty
  // handler is skipped, because calling an empty std::function throws.
  if (onEvent) onEvent();
}

void RecordingScriptHost::onsetscanning(bool& scanning) {
  // std::to_string writes the flag as 1 or 0, not as true or false. The reference is not assigned
  // here, so the caller's value can change only through the handler.
  record("onsetscanning " + std::to_string(scanning));
  if (onEvent) onEvent();
}

void RecordingScriptHost::TotalDwell(long seconds) { record("TotalDwell " + std::to_string(seconds)); }
void RecordingScriptHost::nscans(long value) { record("nscans " + std::to_string(value)); }
void RecordingScriptHost::nscansFncTis(bool seconds) { record("nscansFncTis " + flag(seconds)); }
// std::to_string gives a double six decimals, so 1.5 is recorded as "AdjEtchSec 1.500000".
void RecordingScriptHost::AdjEtchSec(double seconds) { record("AdjEtchSec " + std::to_string(seconds)); }

// Reads colon-separated fields from left to right and multiplies the running total by 60 before
// adding each one: "1:02:03" goes 1, 62, 3723. Neither the number of fields nor their size is
// limited, so "90" gives 90 and "1:90" gives 150. Bad input returns 0, so callers must look at
// error to tell it from a real zero. No line is recorded.
double RecordingScriptHost::Time_Sec_Convert(std::string& time, bool& error, std::string& message) {
  // Both outputs are reset first, so a failure left over from an earlier conversion does not
  // survive a good one.
  error = false;
  message.clear();
  double seconds = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = time.find(':', from);
    const std::string field = time.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // The empty test catches "", ":30", "5:" and "1::2". The digit test turns away signs, blanks
    // and decimal points, so std::stod gets nothing but digits.
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) {
      error = true;
      message = "Time format can not be converted to seconds.  Please correct input and try again.";
      return 0;
    }
    seconds = seconds * 60 + std::stod(field);
    if (colon == std::string::npos) return seconds;
    // After a trailing colon this equals the length of the text, which find and substr both
    // accept; the next pass then sees an empty field and reports the error.
    from = colon + 1;
  }
}

// Hands out a copy, so changes a caller makes to the nodes do not reach tree.
std::vector<TreeNode> RecordingMainWindow::TreeView1() const {
  record("TreeView1");
  return tree;
}

void RecordingMainWindow::TreeView1Selected(int node) {
  put("TreeView1Selected", node);
  // Node numbers start at 1, so node 3 selects tree[2]. The other nodes are deselected, and 0 or a
  // number past the end leaves nothing selected.
  for (size_t i = 0; i < tree.size(); ++i) tree[i].selected = static_cast<int>(i) + 1 == node;
}

std::shared_ptr<dao::Recordset> RecordingMainWindow::ProjectsDB() const {
  record("ProjectsDB");
  return projects;
}

void RecordingMainWindow::frmHelpInfo(const std::map<std::string, std::string>& labels) {
  std::string line = "frmHelpInfo";
  // A std::map iterates in key order, so the line does not depend on the order in which the labels
  // were added.
  for (const auto& [label, text] : labels) line += " " + label + "=" + text;
  record(line);
}

com::ComPtr<ITarnexMotorControl> RecordingMainWindow::glb_Motors() const {
  record("glb_Motors");
  return motors;
}

com::ComPtr<IIPMotorController> RecordingMainWindow::glb_IPMotors() const {
  record("glb_IPMotors");
  return ipMotors;
}

void RecordingMainWindow::ExperimentRS(std::shared_ptr<dao::Recordset> rows) {
  // The pointer is tested before the move below empties it.
  record(std::string("ExperimentRS ") + (rows ? "rows" : "none"));
  experimentRows = std::move(rows);
}

void RecordingMainWindow::ExpListRS(std::shared_ptr<dao::Recordset> rows) {
  record(std::string("ExpListRS ") + (rows ? "rows" : "none"));
  expListRows = std::move(rows);
}

// Entries count from 0, and a negative or too large number yields an empty string instead of
// reading outside the list.
std::string RecordingMainWindow::Pop2Text(short entry) const {
  record("Pop2Text " + std::to_string(entry));
  return entry >= 0 && entry < static_cast<short>(pop2Entries.size()) ? pop2Entries[entry] : std::string();
}

// Each field is replaced only if the test prepared it under this member's name, as in
// "frmSaveExp.project"; the others keep what the caller passed.
void RecordingMainWindow::outFields(const std::string& member, RecipeFields& fields) const {
  out(member, "project", fields.project);
  out(member, "category", fields.category);
  out(member, "recipe", fields.recipe);
  out(member, "description", fields.description);
}

short RecordingMainWindow::frmSaveRecipe(const std::string& title, RecipeFields& fields) {
  // The line is written before outFields runs, so it shows the values that went in and not the
  // ones the dialog hands back. The description is not logged here, though outFields may still
  // replace it.
  short response = call("frmSaveRecipe", {title, fields.project, fields.category, fields.recipe}).toShort();
  outFields("frmSaveRecipe", fields);
  return response;
}

short RecordingMainWindow::frmSaveRecipeAs(RecipeFields& fields) {
  short response =
      call("frmSaveRecipeAs", {fields.project, fields.category, fields.recipe, fields.description}).toShort();
  outFields("frmSaveRecipeAs", fields);
  return response;
}

void RecordingMainWindow::frmSaveExp(RecipeFields& fields) {
  // The returned Variant is dropped because this dialog has no response; a test steers it through
  // the prepared fields alone.
  call("frmSaveExp", {fields.project, fields.category, fields.recipe});
  outFields("frmSaveExp", fields);
}

// Although passed by reference, neither argument is changed, so the caller goes on with the key it
// sent.
void RecordingDocumentControl::Scanlist_KeyDown(short& keycode, short& shift) {
  call("Scanlist_KeyDown", {keycode, shift});
}

// Only the length of the buffer is logged, not its contents.
double RecordingViewerControl::UpData(const std::vector<long>& buf, long start, long cnt) {
  return call("UpData", {static_cast<long>(buf.size()), start, cnt}).toDouble();
}

com::ComPtr<IPeak> RecordingViewerControl::CurrentPeak() const {
  record("CurrentPeak");
  return peak;
}

void RecordingViewerControl::CurrentPeak(IPeak* value) {
  record(std::string("CurrentPeak ") + (value ? "object" : "none"));
  peak = value;
}

// The member name serves as log line and as key prefix, so each of the two public getters has its
// own prepared details. The incoming argument values are not logged.
void RecordingScript::scripDetails(const std::string& member, std::string& database, std::string& category,
                                   std::string& recipe, std::string& saved) {
  call(member);
  out(member, "database", database);
  out(member, "category", category);
  out(member, "recipe", recipe);
  out(member, "saved", saved);
}

void RecordingScript::GetNormalScripDetails(std::string& database, std::string& category, std::string& recipe,
                                            std::string& saved) {
  scripDetails("GetNormalScripDetails", database, category, recipe, saved);
}

void RecordingScript::GetLastRunScripDetails(std::string& database, std::string& category, std::string& recipe,
                                             std::string& saved) {
  scripDetails("GetLastRunScripDetails", database, category, recipe, saved);
}

bool RecordingScript::GetLastScanInfo(const std::string& type, std::string& database, std::string& project,
                                      std::string& experiment, std::string& description) {
  // The outputs below are filled whether or not this is true, so a test can prepare details
  // together with a negative result.
  bool found = call("GetLastScanInfo", {type}).toBool();
  out("GetLastScanInfo", "database", database);
  out("GetLastScanInfo", "project", project);
  out("GetLastScanInfo", "experiment", experiment);
  out("GetLastScanInfo", "description", description);
  return found;
}

std::string RecordingScript::ShowMeFuncType(std::string& positionList, std::string& templateName, std::string& recipe) {
  std::string type = call("ShowMeFuncType").toString();
  out("ShowMeFuncType", "positionList", positionList);
  out("ShowMeFuncType", "templateName", templateName);
  out("ShowMeFuncType", "recipe", recipe);
  return type;
}

void RecordingRunEngine::Run(const std::vector<com::Variant>& values) {
  std::string line = "Run";
  // Values go through textOf here, so a Null, an Empty and a boolean each have a fixed spelling in
  // the line.
  for (const auto& value : values) line += " " + textOf(value);
  record(line);
}

void RecordingRunEngine::AcquisitionActive(bool value) {
  record("AcquisitionActive " + flag(value));
  active = value;
}

}  // namespace vorncore::testing
