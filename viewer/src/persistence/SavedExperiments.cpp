// The saved script copies of experiments and the save of the current experiment through the
// project database's stored queries.
#include "Access.h"
#include "DocCtlObject.h"
#include "ViewCtlObject.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "viewer/Helpers.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

using RecordsetPtr = std::shared_ptr<dao::Recordset>;

// Turns a failed open into null so that the caller can go on without the database. The thread's
// COM error object is cleared, or a later call could report this failure as its own.
std::shared_ptr<dao::Database> openOrNone(const std::string& path) {
  try {
    return dao::DBEngine::instance().OpenDatabase(path);
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    return nullptr;
  }
}

// The parameters belong to the stored query, so they are all set before the recordset is opened;
// the rows are chosen with the values held at that moment.
RecordsetPtr query(dao::Database& db, std::string_view name,
                   const std::vector<std::pair<const char*, com::Variant>>& parameters) {
  auto stored = db.QueryDefs(name);
  for (const auto& [parameter, value] : parameters) stored->Parameters(parameter)->Value(value);
  return stored->OpenRecordset();
}

void execute(dao::Database& db, std::string_view name,
             const std::vector<std::pair<const char*, com::Variant>>& parameters) {
  auto stored = db.QueryDefs(name);
  for (const auto& [parameter, value] : parameters) stored->Parameters(parameter)->Value(value);
  stored->Execute();
}

// Null and Empty both read as empty text, so a field without a value compares equal to an empty
// name.
std::string fieldText(dao::Recordset& rs, std::string_view name) {
  const com::Variant value = rs[name].Value();
  return value.isNull() || value.isEmpty() ? std::string() : value.changedTo(VT_BSTR).toString();
}

// Gives nothing both when the property is absent and when its value cannot become a number.
// VariantChangeType is called directly because it reports that through its result. An Empty value
// converts to 0 and therefore counts as an id.
std::optional<LONG> scriptCopyIdOf(IEDoc* doc) {
  com::Variant entry;
  if (!TryGetProperty(getObject(doc, &IEDoc::get_Properties).get(), "ScriptCopyID", entry)) return std::nullopt;
  com::Variant number;
  if (FAILED(VariantChangeType(&number, &entry, 0, VT_I4))) return std::nullopt;
  return number.lVal;
}

std::string experimentOf(IEDoc* doc) {
  return GetPropertyOr(getObject(doc, &IEDoc::get_Properties).get(), "Experiment", com::Variant(""))
      .changedTo(VT_BSTR)
      .toString();
}

// Points the stored raw rows of the project and experiment at a script copy.
void pointRawRows(dao::Database& db, const std::string& project, const std::string& experiment, LONG id) {
  auto rows =
      query(db, "qryRawExperimentbyName", {{"pparm", com::Variant(project)}, {"eparm", com::Variant(experiment)}});
  for (; !rows->Eof(); rows->MoveNext()) {
    rows->Edit();
    (*rows)["ScriptCopyID"] = com::Variant(id);
    rows->Update();
  }
}

}  // namespace

// The document's own name wins; the "Project" property is asked only when that name is empty.
std::string DocCtlObject::docProjectName(IEDoc* doc) const {
  std::string name = com::Bstr::attach(get(doc, &IEDoc::get_DocName)).str();
  if (name.empty())
    name = GetPropertyOr(getObject(doc, &IEDoc::get_Properties).get(), "Project", com::Variant(""))
               .changedTo(VT_BSTR)
               .toString();
  return name;
}

// Saves in two stages. When the stored script copy carries another project or experiment name than
// the document, it is first duplicated under the new names and the document is moved to the
// duplicate; then the document is saved by saveInPlace. A document without a script copy id, or
// whose database does not open, goes to saveViewerDocInPlace instead.
void DocCtlObject::saveCurrentDoc() {
  auto doc = document();
  if (!doc) return;
  std::string project = docProjectName(doc.get());
  std::string experiment = experimentOf(doc.get());
  const std::string path = com::Bstr::attach(get(doc.get(), &IEDoc::get_DocPath)).str();
  const std::optional<LONG> copyId = scriptCopyIdOf(doc.get());
  std::shared_ptr<dao::Database> database = copyId ? openOrNone(path) : nullptr;
  if (database) {
    RecordsetPtr record;
    skipFailure([&] { record = query(*database, "qrySaveExperimentbyID", {{"eparm", com::Variant(*copyId)}}); });
    // Both names must match, ignoring case, for the copy to be kept: a record "Alpha"/"Run1" still
    // fits a document "alpha"/"RUN1", but "Alpha"/"Run2" leads to a new copy.
    if (record && !record->Eof() &&
        !(ui::equalNoCase(fieldText(*record, "cproject name"), project) &&
          ui::equalNoCase(fieldText(*record, "cexperiment name"), experiment))) {
      RecordsetPtr taken;
      skipFailure([&] {
        taken = query(*database, "qryRawExperimentbyName",
                      {{"pparm", com::Variant(project)}, {"eparm", com::Variant(experiment)}});
      });
      // Any answer but Yes leaves here, before anything has been written.
      if (taken && !taken->Eof() &&
          ui::msgBox(
              "You have chosen a name that is already in use.  Do you want to continue and overwrite the existing "
              "data?",
              ui::vbYesNo) != ui::vbYes)
        return;
      LONG newId = 0;
      CopySavedExperiment(*database, *copyId, project, experiment,
                          com::Bstr::attach(get(doc.get(), &IEDoc::get_DocDescription)).str(), newId);
      // The copy is the document's script copy from now on.
      auto properties = getObject(doc.get(), &IEDoc::get_Properties);
      // This must precede saveInPlace, which reads the id from the document again to link the raw
      // rows.
      if (!SetProperty(properties.get(), com::Variant("ScriptCopyID"), com::Variant(newId)))
        vb::raise(vb::kObjectNotSet);
    }
  }
  com::Variant prefix;
  COM_CHECK(cdoc_->get_docPrefix(&prefix));
  // An empty document prefix selects the experiment delete query, any other prefix the raw
  // experiment one.
  const std::string deleteQuery =
      prefix.changedTo(VT_BSTR).toString().empty() ? "qryDelExperiment" : "qryDelRawExperiment";
  if (!database) {
    saveViewerDocInPlace();
    return;
  }
  saveInPlace(database, deleteQuery, project, experiment);
}

// Replaces the stored rows of the project and experiment with the viewer's current data. The
// viewer object is needed throughout, so its absence is raised before the transaction starts.
void DocCtlObject::saveInPlace(const std::shared_ptr<dao::Database>& database, const std::string& deleteQuery,
                               const std::string& project, const std::string& experiment) {
  if (!cdoc_) vb::raise(vb::kObjectNotSet);
  auto* viewer = static_cast<ViewCtlObject*>(cdoc_.get());
  // The old rows go only together with the new save; a failed save leaves them, and the
  // recovery file, as they were.
  dao::inTransaction(*database, [&] {
    // The delete selects by name, and the new rows go under the same names, so it has to run
    // before the save.
    execute(*database, deleteQuery, {{"pparm", com::Variant(project)}, {"eparm", com::Variant(experiment)}});
    viewer->saveCDocInto(database, false);
    if (auto doc = document())
      if (auto id = scriptCopyIdOf(doc.get())) pointRawRows(*database, project, experiment, *id);
  });
  // Reached only when the transaction has ended without an exception.
  viewer->deleteRecoveryFileAfterSave();
}

// Duplicates a saved experiment and its list rows under new names, leaving the source rows alone.
// copyId is filled before the transaction ends, so its value counts only if the call returns
// normally.
void DocCtlObject::CopySavedExperiment(dao::Database& database, LONG id, const std::string& project,
                                       const std::string& experiment, const std::string& comment, LONG& copyId) {
  dao::inTransaction(database, [&] {
    auto source = query(database, "qrySaveExperimentbyID", {{"eparm", com::Variant(id)}});
    if (source->Eof()) vb::raise(vb::kObjectNotSet);
    auto records = database.OpenRecordset("qrytblsavedExperimentOnly");
    records->AddNew();
    for (long f = 0; f < records->Fields().Count(); ++f) {
      const std::string name = records->Fields(f)->Name();
      // The new row has an id of its own, which must not be overwritten with the source's.
      if (ui::equalNoCase(name, "ID")) continue;
      // Fields are matched by name, and one that the source query does not deliver is left as
      // AddNew made it.
      if (auto from = source->Fields(name)) (*records)[f] = from->Value();
    }
    (*records)["cproject name"] = com::Variant(project);
    (*records)["cexperiment name"] = com::Variant(experiment);
    (*records)["ccomment"] = com::Variant(comment);
    // The id is read while the new row is still being edited; after Update the recordset no longer
    // stands on that row.
    copyId = (*records)["id"].Value().changedTo(VT_I4).lVal;
    records->Update();
    records->Close();
    // Copies the list rows linked to the source. If experiment 5 is copied to 9, each row linked
    // to 5 gets a twin whose experimentlink is set to 9 after the field loop has filled in 5.
    auto rows = query(database, "qrySaveExplistbyLink", {{"eparm", (*source)["id"].Value()}});
    for (; !rows->Eof(); rows->MoveNext()) {
      auto copies = database.OpenRecordset("qrytblSavedExpList");
      copies->AddNew();
      for (long f = 0; f < rows->Fields().Count(); ++f) {
        const std::string name = rows->Fields(f)->Name();
        if (ui::equalNoCase(name, "ID")) continue;
        (*copies)[name] = rows->Fields(f)->Value();
      }
      (*copies)["experimentlink"] = com::Variant(copyId);
      copies->Update();
    }
  });
}

// Asks whether raw rows are stored under projectText and experimentText. No document or no path
// means false, but a database that fails to open raises to the caller, since openOrNone is not
// used here.
bool DocCtlObject::prevCurDocExist() {
  auto doc = document();
  if (!doc) return false;
  const std::string path = com::Bstr::attach(get(doc.get(), &IEDoc::get_DocPath)).str();
  if (path.empty()) return false;
  auto database = dao::DBEngine::instance().OpenDatabase(path);
  auto rows = query(*database, "qryRawExperimentbyName",
                    {{"pparm", com::Variant(projectText())}, {"eparm", com::Variant(experimentText())}});
  return !rows->Eof();
}

// The value -1 stands alike for no document, no usable id and a failure while reading it.
LONG DocCtlObject::scriptCopyID() {
  try {
    auto doc = document();
    if (!doc) return -1;
    return scriptCopyIdOf(doc.get()).value_or(-1);
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    return -1;
  }
}

// Sets the document's property first, then links the stored raw rows to the same id. With an empty
// path or a database that does not open, only the property is changed.
void DocCtlObject::setScriptCopyID(LONG newVal) {
  auto doc = document();
  if (!doc) return;
  skipFailure(
      [&] { PutElseAdd(getObject(doc.get(), &IEDoc::get_Properties).get(), "ScriptCopyID", com::Variant(newVal)); });
  const std::string path = com::Bstr::attach(get(doc.get(), &IEDoc::get_DocPath)).str();
  if (path.empty()) return;
  auto database = openOrNone(path);
  if (!database) return;
  skipFailure([&] { pointRawRows(*database, docProjectName(doc.get()), experimentOf(doc.get()), newVal); });
}

// Deletes the rows that the listing query gives, together with the saved scripts they point to.
// Without an experiment the parameter "eparm" is not set, so the listing must be a query that
// takes the project alone.
void DocCtlObject::killSavedScripts(const std::string& docpath, const std::string& listing, const std::string& project,
                                    const std::optional<std::string>& experiment) {
  auto database = dao::DBEngine::instance().OpenDatabase(docpath);
  std::vector<std::pair<const char*, com::Variant>> parameters{{"pparm", com::Variant(project)}};
  if (experiment) parameters.push_back({"eparm", com::Variant(*experiment)});
  auto rows = query(*database, listing, parameters);
  auto records = database->OpenRecordset("qrytblsavedexperimentonly");
  for (; !rows->Eof(); rows->MoveNext()) {
    const com::Variant id = (*rows)["ScriptCopyID"].Value();
    // A row without an id ends the run here; the rows before it are already deleted, as no
    // transaction is opened.
    if (id.isNull() || id.isEmpty()) vb::raise(vb::kInvalidCall);
    records->FindFirst("id = ?", {id.changedTo(VT_I4)});
    // Several rows may share one script copy: the first deletes it, the next finds no match, and
    // the listed row is still removed.
    if (!records->NoMatch()) records->Delete();
    // A deleted row stays current until the recordset moves, so MoveNext goes on to the following
    // row without skipping one.
    rows->Delete();
  }
}

void DocCtlObject::killAProject_(BSTR* docpath, BSTR* project) {
  // A failure ends the deletion without a message; what was deleted stays deleted.
  try {
    killSavedScripts(std::string(com::view(*docpath)), "qryListSavedScriptsfromDoc", std::string(com::view(*project)),
                     std::nullopt);
    // Reached only after the whole deletion has succeeded; a failure leaves the flag as it was.
    ProjNameEdited = false;
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

// Handles failures as killAProject_ does, but limits the listing to one experiment and leaves
// ProjNameEdited alone.
void DocCtlObject::killAnExperiment(BSTR* docpath, BSTR* project, BSTR* experiment) {
  try {
    killSavedScripts(std::string(com::view(*docpath)), "qryListSavedScriptsfromDocExp",
                     std::string(com::view(*project)), std::string(com::view(*experiment)));
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

}  // namespace viewer
