// The viewer's document written straight into the document tables: the processed save and
// the raw save in place. Each save is one transaction; objects take their new identities and
// datasets their cleared change flags only once it has been committed.
#include <functional>
#include <map>
#include <optional>

#include "Access.h"
#include "LoadSaveDoc.h"
#include "dao/Constants.h"
#include "dao/DBEngine.h"
#include "ui/DialogService.h"
#include "vb/Errors.h"
#include "vb/Strings.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

using com::Variant;

// Writes a document into its database as rows for datasets, annotations, composition groups, peaks
// and constraints. SaveProcessedDoc and SaveRawDocInPlace find the document, open the database,
// check the dataset table and collect the datasets, then run a DocumentWriter inside transaction.
// The writer goes from parent to child, since a child row needs its parent's new identity. Steps
// run in checkpoint, which turns a failure into an Aborted message; transaction then rolls back
// and shows it. Changes to the objects wait in afterCommit until the commit has succeeded. The
// observer returned here is shared by all saves.
SaveCheckpoint& checkpointObserver() {
  static SaveCheckpoint observer;
  return observer;
}

// A failure at a checkpoint: the save ends with this message.
struct Aborted {
  // The struct is not derived from std::exception, so handlers for that type let it pass, and
  // transaction can tell a finished message from a raw error.
  std::string message;
};

// Runs a step of a checkpoint; its failure, or the observer's, ends the save with the
// message head + error text + tail.
template <class Step>
void checkpoint(const char* name, const std::string& head, const std::string& tail, Step&& step) {
  try {
    step();
    // Called after the step and inside the same try, so an observer that throws makes the save end
    // just as if the step had failed.
    if (checkpointObserver()) checkpointObserver()(name);
  } catch (const std::exception& error) {
    SetErrorInfo(0, nullptr);
    // With the error text "Disk full", the dataset row's message reads: Error saving Spectrum
    // Data.  The error was 'Disk full'.  Save aborted.
    throw Aborted{head + errorText(error) + tail};
  }
}

Variant member(IDispatch* object, const char* name) { return com::getProperty(object, name); }

// Used on Tag values: an object cannot be stored in a table field, so the writers leave it out or
// put a replacement in its place.
bool isObject(const Variant& value) { return value.type() == VT_DISPATCH || value.type() == VT_UNKNOWN; }

com::ComPtr<IPropertyList> propertiesOf(IDispatch* object) {
  return com::ComPtr<IDispatch>(member(object, "Properties").pdispVal).query<IPropertyList>();
}

// The property's value converted, else the fallback.
Variant propertyAs(IDispatch* object, const char* name, VARTYPE type, const Variant& fallback) {
  // A missing property and a value that does not convert are treated alike, so the field gets a
  // value of the wanted type in both cases.
  Variant value, converted;
  if (!TryGetProperty(propertiesOf(object).get(), name, value) || FAILED(value.tryChange(type, converted)))
    return fallback;
  return converted;
}

// Null, Empty and zero-length text take the fallback; other values, a numeric 0 among them, pass
// unchanged.
Variant textOr(const Variant& value, const char* fallback) {
  return value.isNull() || value.isEmpty() || (value.type() == VT_BSTR && value.toString().empty()) ? Variant(fallback)
                                                                                                    : value;
}

template <class T>
std::vector<com::ComPtr<IDispatch>> itemsOf(IDispatch* owner, const char* collection) {
  // The collection counts from 1, so a Count of 3 asks for items 1, 2 and 3. The pointers are
  // gathered before the caller starts to write rows, and a Count of 0 gives an empty list.
  std::vector<com::ComPtr<IDispatch>> items;
  com::ComPtr<IDispatch> list(member(owner, collection).pdispVal);
  const LONG count = member(list.get(), "Count").toLong();
  for (LONG i = 1; i <= count; ++i) items.emplace_back(com::getProperty(list.get(), "Item", {Variant(i)}).pdispVal);
  return items;
}

// Raw adds the experiment comment and the script copy ID to dataset rows and gives saved objects
// their new IDs. Processed adds the dataset's Tag and the peak's CrossSec and leaves the objects'
// IDs alone. The kind is independent of the table prefix.
enum class SaveKind { Processed, Raw };

// The rows of one save, written inside its transaction.
class DocumentWriter {
 public:
  // The database and the document are held by reference and must outlive the writer.
  DocumentWriter(dao::Database& db, IEDoc& doc, std::string prefix, SaveKind kind)
      : db_(db), doc_(doc), prefix_(std::move(prefix)), kind_(kind) {}

  // Opens the dataset table; a failure ends the save.
  void openDatasets() {
    // Both saves call this before the transaction begins, so a missing table is reported with
    // nothing to roll back. The recordset stays in `tables_` for writeDataset.
    checkpoint("open DataSets", "Could not open the spectrum tables the error was '", "'.  Save aborted.",
               [&] { table("DataSets"); });
  }

  // Must run before the first new row: new rows carry the same project and experiment names, so a
  // later call would mark them obsolete as well.
  void markAllOld() {
    Variant experiment;
    // Without an Experiment property there is nothing to match the rows by, and none are marked.
    if (!TryGetProperty(propertiesOf(&doc_).get(), "Experiment", experiment)) return;
    skipFailure([&] {
      auto query =
          db_.CreateQueryDef("", "PARAMETERS pparm Text(255), eparm Text(255); UPDATE [" + tableName("DataSets") +
                                     "] SET obsolete = True WHERE [Project Name] = [pparm] AND "
                                     "[Experiment Name] = [eparm];");
      // The names go in as parameters and not as part of the SQL, so an apostrophe in a document
      // name cannot break the statement.
      query->Parameters("pparm")->Value(member(&doc_, "DocName"));
      query->Parameters("eparm")->Value(experiment);
      query->Execute();
    });
  }

  void markOld(IDispatch* dataset) {
    skipFailure([&] {
      // The comparison ignores case, so the prefixes "RAW" and "Raw" both pick the raw query; an
      // empty prefix picks the other. Both are stored queries that the database has to contain.
      auto query = db_.QueryDefs(vb::LCase(prefix_) == "raw" ? "qryRawMarkOld" : "qryMarkOld");
      // The ID is still the one the object had before the save, because identify puts off new IDs
      // until after the commit.
      const Variant values[] = {member(&doc_, "DocName"),
                                GetPropertyOr(propertiesOf(&doc_).get(), "Experiment", Variant::null()),
                                member(dataset, "ID")};
      const char* names[] = {"pparm", "eparm", "iparm"};
      for (int i = 0; i < 3; ++i) skipFailure([&] { query->Parameters(names[i])->Value(values[i]); });
      query->Execute();
    });
  }

  // The dataset with everything below it; answers the new row's identity.
  LONG writeDataset(IDispatch* dataset) {
    dao::Recordset& rs = table("DataSets");
    LONG id = 0;
    checkpoint("DataSets row", "Error saving Spectrum Data.  The error was '", "'.  Save aborted.", [&] {
      rs.AddNew();
      writeDatasetFields(rs, dataset);
      // The identity is read between AddNew and Update. The engine assigns it at AddNew, and after
      // Update the recordset's current record is no longer the new row.
      id = rs.Fields("id")->Value().toLong();
      rs.Update();
    });
    identify(dataset, id);
    // The table is opened in a checkpoint of its own, so that a failure to open and a failure to
    // write give different messages. writeAnnotations then finds the recordset already open.
    checkpoint("open annotations", "Could not open the annotations table.  The error was '", "'.  Save aborted.",
               [&] { table("Annotations"); });
    checkpoint("dataset annotations", "Error saving Spectrum annotations.  The error was '", "'.  Save aborted.",
               [&] { writeAnnotations(dataset, id, 0); });
    checkpoint("open CompositionGroups", "Error opening the Comp table.  The error was '", "'  Save aborted.",
               [&] { table("CompositionGroups"); });
    // The groups come after the dataset row is complete, since their DatasetID is the identity
    // just obtained.
    for (const auto& group : itemsOf<ICompositionGroup>(dataset, "CompositionGroups")) writeGroup(group.get(), id);
    return id;
  }

  // Once, under the newest dataset row of the save, in the annotations table of reduced data.
  void writeDocumentAnnotations(LONG parent) {
    checkpoint("document annotations", "Error saving Spectrum annotations.  The error was '", "'.  Save aborted.", [&] {
      const auto annotations = itemsOf<IAnnotation>(&doc_, "Annotations");
      // Leaves before the table is opened, so a document without annotations does not need that
      // table.
      if (annotations.empty()) return;
      auto rs = db_.OpenRecordset(db_.TableDefs("Annotations")->Name(), dao::dbOpenTable, dao::dbAppendOnly);
      // Type 2 marks a document annotation, whose parent is a dataset row. The returned identity
      // is dropped, so these annotations keep the IDs they had, even in a raw save.
      for (const auto& annotation : annotations) writeAnnotation(*rs, annotation.get(), parent, 2);
    });
  }

  // What the objects take once the save is committed.
  std::vector<std::function<void()>> afterCommit;

 private:
  // Prefix "RAW" and base "DataSets" look up "RAWDataSets". The lookup raises when the table does
  // not exist, which the surrounding checkpoint reports.
  std::string tableName(const char* base) { return db_.TableDefs(prefix_ + base)->Name(); }

  dao::Recordset& table(const char* base) {
    // One recordset per table serves the whole save. If opening fails, the empty entry stays in
    // the map and the next call tries again. The returned reference is valid as long as the writer
    // lives.
    auto& open = tables_[base];
    if (!open) open = db_.OpenRecordset(tableName(base), dao::dbOpenTable, dao::dbAppendOnly);
    return *open;
  }

  void identify(IDispatch* object, LONG id) {
    if (kind_ != SaveKind::Raw) return;
    // The pointer is held by the closure, so the object lives until the update runs. After a
    // rollback the closure is never run, and the object keeps the ID of its existing row.
    afterCommit.push_back([object = com::ComPtr<IDispatch>(object), id] {
      skipFailure([&] { com::putProperty(object.get(), "ID", Variant(id)); });
    });
  }

  // A field whose failure is passed over.
  template <class Value>
  bool set(dao::Recordset& rs, const char* field, Value&& value) {
    // The value comes as a callable and is evaluated inside the try, so a member that cannot be
    // read is passed over like a field that cannot be written. The answer tells writePeak whether
    // the field was stored.
    try {
      rs.Fields(field)->Value(value());
      return true;
    } catch (const std::exception&) {
      SetErrorInfo(0, nullptr);
      return false;
    }
  }

  void writeDatasetFields(dao::Recordset& rs, IDispatch* dataset) {
    // For fields that take a member unchanged. Since it goes through set, one bad field is left
    // out and the rest of the row is still written.
    auto plain = [&](const char* field, const char* name) { set(rs, field, [&] { return member(dataset, name); }); };
    plain("name", "Name");
    set(rs, "project name", [&] { return member(&doc_, "DocName"); });
    set(rs, "experiment name", [&] { return GetPropertyOr(propertiesOf(&doc_).get(), "Experiment", Variant()); });
    if (kind_ == SaveKind::Raw) {
      set(rs, "Experiment Comment", [&] { return member(&doc_, "DocDescription"); });
      set(rs, "ScriptCopyID", [&] { return GetPropertyOr(propertiesOf(&doc_).get(), "ScriptCopyID", Variant()); });
    }
    set(rs, "DocDate", [&] { return member(&doc_, "DocDate"); });
    // The reduced dataset table's document key must name a document row: with none it is Null.
    set(rs, "docId", [&] { return prefix_.empty() ? Variant::null() : Variant(0); });
    set(rs, "History", [&] { return textOr(member(dataset, "History"), "None"); });
    plain("comment", "Comment");
    set(rs, "user", [&] { return textOr(member(dataset, "SOperator"), "Unknown"); });
    // The first entry spells out std::pair so that the list has an element type; the braced
    // entries after it are converted to that type.
    for (auto [field, name] : {std::pair{"lbe", "LowBe"},
                               {"cbe", "CenterBE"},
                               {"xShift", "XShift"},
                               {"YOffset", "YOffset"},
                               {"YScale", "YScale"},
                               {"ww", "WindowWidth"},
                               {"StartTime", "StartTime"},
                               {"EndTime", "EndTime"},
                               {"Res", "Resolution"},
                               {"XRayType", "Xray"},
                               {"GroupID", "GroupID"},
                               {"SpotSize", "SpotSize"},
                               {"Sig", "Sig"},
                               {"Dither", "Dither"},
                               {"Hlin", "Hlin"},
                               {"NumScans", "NScans"},
                               {"EvStep/dbe", "DBe"},
                               {"DataType", "DataType"},
                               {"npts", "Npts"},
                               {"Method", "Method"},
                               {"Template", "Template"},
                               {"scriptlinenum", "ScriptLineNumber"},
                               {"IsScanned", "IsScanned"},
                               {"DwellMs", "DwellMs"},
                               {"DetWidth", "DetWidth"},
                               {"Visible", "Visible"},
                               {"FGeV", "FGeV"},
                               {"region", "Region"},
                               {"cycle", "Cycle"},
                               {"SenFactorExp", "SensFactorExp"}})
      plain(field, name);
    // Counts that cannot be packed end the save.
    rs.Fields("Data")->Value(packer_.pack(member(dataset, "Data")));
    // The readers of this document take no Tag Null as an error, but an object must not reach the
    // field, so "Not Entered" stands in for it and for a blank.
    if (kind_ == SaveKind::Processed)
      set(rs, "Tag", [&] {
        const Variant tag = member(dataset, "Tag");
        return isObject(tag) ? Variant("Not Entered") : textOr(tag, "Not Entered");
      });
    set(rs, "Recipe", [&] { return textOr(member(dataset, "Recipe"), "Not Entered"); });
    set(rs, "Color", [&] { return propertyAs(dataset, "Color", VT_I4, Variant(0)); });
    set(rs, "LineStyle", [&] { return propertyAs(dataset, "LineStyle", VT_I2, Variant(SHORT{0})); });
    set(rs, "EtchTime", [&] { return propertyAs(dataset, "EtchTime", VT_DATE, Variant::fromDate(0)); });
    Variant source;
    // Written only if the property exists; otherwise the field is left as AddNew made it, and the
    // dataset readers turn a Null there into 0.
    if (TryGetProperty(propertiesOf(dataset).get(), "SrcEnergy", source)) set(rs, "SrcEnergy", [&] { return source; });
  }

  // The type says which table the parent identity belongs to: 0 is a dataset row, 1 a peak row.
  // Parent 12 with type 0 and parent 12 with type 1 are therefore different owners.
  void writeAnnotations(IDispatch* owner, LONG parent, LONG type) {
    dao::Recordset& rs = table("Annotations");
    for (const auto& annotation : itemsOf<IAnnotation>(owner, "Annotations")) {
      const LONG id = writeAnnotation(rs, annotation.get(), parent, type);
      identify(annotation.get(), id);
    }
  }

  // Fields are written directly and not through set, so one that fails raises, and the checkpoint
  // around the caller ends the save.
  LONG writeAnnotation(dao::Recordset& rs, IDispatch* annotation, LONG parent, LONG type) {
    rs.AddNew();
    const LONG id = rs.Fields("annotationid")->Value().toLong();
    rs.Fields("parent")->Value(Variant(parent));
    rs.Fields("annotationtype")->Value(Variant(static_cast<SHORT>(type)));
    for (auto [field, name] : {std::pair{"BeCoord", "BeCoord"},
                               {"YCoord", "YCoord"},
                               {"XOffset", "XOffset"},
                               {"YOffset", "YOffset"},
                               {"Angle", "Angle"},
                               {"Attrib", "Attribute"},
                               {"Color", "Color"},
                               {"Alignment", "Alignment"},
                               {"Pitch", "FontSize"},
                               {"Caption", "Caption"},
                               {"FontName", "FontName"},
                               {"FontSize", "FontSize"}})
      rs.Fields(field)->Value(member(annotation, name));
    const Variant tag = member(annotation, "Tag");
    // An object Tag is left out and the field keeps its initial value.
    if (!isObject(tag)) rs.Fields("Tag")->Value(tag);
    rs.Update();
    return id;
  }

  void writeGroup(IDispatch* group, LONG datasetId) {
    dao::Recordset& rs = table("CompositionGroups");
    LONG id = 0;
    checkpoint("CompositionGroups row", "Error saving Compsitions.  The error was '", "'.  Save aborted.", [&] {
      rs.AddNew();
      set(rs, "DatasetID", [&] { return Variant(datasetId); });
      id = rs.Fields("compositiongroupid")->Value().toLong();
      for (auto [field, name] : {std::pair{"LowBEIndex", "LowBEIndex"},
                                 {"MidBEIndex", "MidBEIndex"},
                                 {"HighBEIndex", "HighBEIndex"},
                                 {"area", "Area"}})
        set(rs, field, [&, name = name] { return member(group, name); });
      Variant line;
      if (TryGetProperty(propertiesOf(group).get(), "XPSLine", line)) set(rs, "XPSLine", [&] { return line; });
      const bool fitted = member(group, "WasFitted").toBool();
      for (auto [field, name] : {std::pair{"MultiFlg", "MultFlag"},
                                 {"BackgroundType", "BackgroundType"},
                                 {"BackgroundDataType", "BackgroundDataType"},
                                 {"CompositeDataType", "CompositeDataType"},
                                 {"WasFitted", "WasFitted"}})
        rs.Fields(field)->Value(member(group, name));
      rs.Fields("BackgroundYValues")->Value(packer_.pack(member(group, "BackgroundYValues")));
      rs.Fields("BackgroundXValues")->Value(packer_.pack(member(group, "BackgroundXValues")));
      // The reader looks at these three fields only when WasFitted is Yes, so an unfitted group
      // can leave them unfilled.
      if (fitted) {
        rs.Fields("Chisquare")->Value(member(group, "Chisquare"));
        rs.Fields("NumIterations")->Value(member(group, "NumIterations"));
        rs.Fields("CompositeArray")->Value(packer_.pack(member(group, "CompositeArray")));
      }
      const Variant tag = member(group, "Tag");
      if (!isObject(tag)) rs.Fields("Tag")->Value(tag);
      rs.Update();
    });
    // Queued only once the row has been written, and before the peaks, which need the same
    // identity for PeakGroupID.
    identify(group, id);
    checkpoint("open PeakList", "Error opening the Peaks table.  The error was '", "'.  Save aborted.",
               [&] { table("PeakList"); });
    for (const auto& peak : itemsOf<IPeak>(group, "Peaks")) writePeak(peak.get(), id);
  }

  void writePeak(IDispatch* peak, LONG groupId) {
    dao::Recordset& rs = table("PeakList");
    LONG id = 0;
    checkpoint("PeakList row", "Error saving Document Peaks.  The error was '", "'.  Save aborted.", [&] {
      rs.AddNew();
      // Stays true only while the peak's fields are stored without failure. If Fwhm cannot be
      // written, for example, the row is kept but IsIncluded becomes "N", even if the peak itself
      // is included. A failing Tag does not count.
      bool whole = set(rs, "PeakGroupID", [&] { return Variant(groupId); });
      id = rs.Fields("PeakID")->Value().toLong();
      for (auto [field, name] : {std::pair{"DisplayName", "DisplayName"},
                                 {"ChemicalID", "ChemicalID"},
                                 {"Sensitivity Factor", "SensitivityFactor"},
                                 {"Be", "Be"},
                                 {"IsFitted", "IsFitted"},
                                 {"Fwhm", "Fwhm"},
                                 {"height", "Height"},
                                 {"area", "Area"},
                                 {"GaussPct", "GaussPct"},
                                 {"AsymmPct", "AsymmPct"},
                                 {"SrcEnergy", "SrcEnergy"},
                                 {"SensFactorExponent", "SensFactorExp"},
                                 {"EnvDataType", "EnvDataType"}})
        whole = set(rs, field, [&, name = name] { return member(peak, name); }) && whole;
      // The property wins if it exists and is not Null; otherwise the sensitivity factor is
      // stored. As in the other assignments, set stands before `&& whole`, so that an earlier
      // failure does not stop this field from being written.
      if (kind_ == SaveKind::Processed)
        whole =
            set(rs, "CrossSec",
                [&] {
                  Variant crossSection;
                  return TryGetProperty(propertiesOf(peak).get(), "CrossSec", crossSection) && !crossSection.isNull()
                             ? crossSection
                             : member(peak, "SensitivityFactor");
                }) &&
            whole;
      // This reading of IsFitted is outside set, so a failure here ends the save instead of being
      // passed over.
      if (member(peak, "IsFitted").toBool())
        whole = set(rs, "EnvelopeArray", [&] { return packer_.pack(member(peak, "EnvelopeArray")); }) && whole;
      set(rs, "Tag", [&] {
        const Variant tag = member(peak, "Tag");
        return isObject(tag) ? Variant::null() : tag;
      });
      set(rs, "IsIncluded", [&] { return Variant(whole && member(peak, "IsIncluded").toBool() ? "Y" : "N"); });
      rs.Update();
    });
    identify(peak, id);
    checkpoint("peak annotations", "Error saving Document annotations.  The error was '", "'.  Save aborted.",
               [&] { writeAnnotations(peak, id, 1); });
    checkpoint("open PeakFitConstraints", "Error opening the Peaks Constraints table.  The error was '",
               "'.  Save aborted.", [&] { table("PeakFitConstraints"); });
    checkpoint("constraints", "Error saving Peak Restrictions.  The error was '", "'.  Save aborted.", [&] {
      // Constraints are written strictly: a field that fails raises, and the whole save is rolled
      // back.
      dao::Recordset& constraints = table("PeakFitConstraints");
      for (const auto& constraint : itemsOf<IPeakFitConstraint>(peak, "Constraints")) {
        constraints.AddNew();
        const LONG constraintId = constraints.Fields("constraintid")->Value().toLong();
        constraints.Fields("PeakID")->Value(Variant(id));
        for (const char* name : {"PkParam", "IsFixed", "MasterPeakParam", "RelationType", "ConstValue"})
          constraints.Fields(name)->Value(member(constraint.get(), name));
        const Variant tag = member(constraint.get(), "Tag");
        if (!isObject(tag)) constraints.Fields("Tag")->Value(tag);
        constraints.Update();
        // Queued inside the step. That does no harm if a later constraint fails, because the queue
        // is run only after a commit.
        identify(constraint.get(), constraintId);
      }
    });
  }

  dao::Database& db_;
  IEDoc& doc_;
  std::string prefix_;
  SaveKind kind_;
  Packer packer_;
  // Keyed by the name without prefix, which is enough because the prefix is fixed for a writer.
  // Both saves declare the writer after the database, so these recordsets are released first.
  std::map<std::string, std::shared_ptr<dao::Recordset>> tables_;
};

// The document's database file: its path, else the one the operator picks.
std::optional<std::string> databasePath(IEDoc& doc) {
  std::string path = com::Bstr::attach(get(&doc, &IEDoc::get_DocPath)).str();
  if (path.empty())
    path =
        ui::dialogs()
            .openFile({.title = "", .filter = "", .defaultExtension = ".mdb", .fileName = "*.mdb", .mustExist = true})
            .value_or("");
  // Reached with an empty path when the operator closes the dialog without a choice; the callers
  // then stop without a message of their own.
  if (path.empty()) {
    ui::msgBox("No database was identified.  Action aborted.");
    return std::nullopt;
  }
  return path;
}

std::shared_ptr<dao::Database> openDatabase(const std::string& path) {
  try {
    return dao::DBEngine::instance().OpenDatabase(path);
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    ui::msgBox("Unable to open the database '" + path + "'.  Action aborted.");
    // The message has been shown by now, so callers only need to test for null and return.
    return nullptr;
  }
}

// Sets the flag if the property exists and adds it otherwise. SaveRawDocInPlace takes a missing
// flag as dirty, so without the adding such a dataset would be written again at each raw save.
void setClean(IDispatch* dataset) {
  if (!SetProperty(propertiesOf(dataset).get(), Variant("isDirty"), Variant(false)))
    skipFailure([&] { COM_CHECK(propertiesOf(dataset)->Add(com::Bstr("isDirty"), Variant(false))); });
}

// Runs the body in one transaction: committed, then the objects updated; else rolled back
// with the checkpoint's message.
template <class Body>
bool transaction(dao::Database& db, DocumentWriter& writer, Body&& body) {
  // Outside the try: if no transaction could be started, there is none to roll back and the error
  // goes to the caller.
  db.BeginTrans();
  try {
    body();
    // Inside the try, so a commit that fails is rolled back and reported like a failed step.
    db.CommitTrans();
  } catch (const Aborted& aborted) {
    // The rollback comes before the message box, so the transaction is not held open while the
    // operator reads.
    skipFailure([&] { db.Rollback(); });
    ui::msgBox(aborted.message);
    return false;
  } catch (const std::exception& error) {
    SetErrorInfo(0, nullptr);
    skipFailure([&] { db.Rollback(); });
    ui::msgBox("The document was not saved.  The error was '" + errorText(error) + "'.  Save aborted.");
    return false;
  }
  // Runs in the order of queuing, so a dataset gets its new ID before its flag is cleared. The
  // rows are already permanent here, and an error can no longer undo them.
  for (auto& update : writer.afterCommit) update();
  return true;
}

struct Target {
  com::ComPtr<IEDoc> doc;
  std::string prefix;
};

std::optional<Target> targetOf(_ViewCtl* viewer) {
  if (!viewer) return std::nullopt;
  // No viewer and no document give an empty result; a failing call or an unacceptable prefix
  // raises instead. A returned target therefore has a document.
  Target target;
  COM_CHECK(viewer->get_cdoc(target.doc.out()));
  if (!target.doc) return std::nullopt;
  Variant prefix;
  COM_CHECK(viewer->get_docPrefix(&prefix));
  target.prefix = checkedPrefix(prefix);
  return target;
}

}  // namespace

// An empty function switches the observer off, as checkpoint tests it before each call.
void setSaveCheckpoint(SaveCheckpoint observer) { checkpointObserver() = std::move(observer); }

void SaveProcessedDoc(_ViewCtl* viewer) {
  const auto target = targetOf(viewer);
  if (!target) {
    ui::msgBox("There is no document to save.  Action aborted.");
    return;
  }
  IEDoc& doc = *target->doc;
  const auto path = databasePath(doc);
  if (!path) return;
  const auto db = openDatabase(*path);
  if (!db) return;
  try {
    // Opened and closed again only to find out whether the database holds the document tables. The
    // name carries no prefix, so the test is the same for every prefix.
    db->OpenRecordset(db->TableDefs("tbldoc")->Name(), dao::dbOpenTable, dao::dbAppendOnly)->Close();
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    ui::msgBox("Could not locate the Document tables within the identified database.  Action aborted.");
    return;
  }
  DocumentWriter writer(*db, doc, target->prefix, SaveKind::Processed);
  try {
    writer.openDatasets();
  } catch (const Aborted& aborted) {
    ui::msgBox(aborted.message);
    return;
  }
  std::vector<com::ComPtr<ISpectrumDataset>> datasets;
  forEachDataset(&doc, [&](const com::ComPtr<ISpectrumDataset>& dataset) { datasets.push_back(dataset); });
  // This has to stop the save before markAllOld, which would otherwise mark the existing rows
  // obsolete with no new ones to take their place.
  if (datasets.empty()) {
    ui::msgBox("No datasets exist for this save.  Action aborted.");
    return;
  }
  transaction(*db, writer, [&] {
    writer.markAllOld();
    LONG newest = 0;
    for (const auto& dataset : datasets) {
      newest = writer.writeDataset(dataset.get());
      writer.afterCommit.push_back([dataset] { setClean(dataset.get()); });
    }
    // The list is not empty here, so `newest` is the identity of the last dataset written.
    writer.writeDocumentAnnotations(newest);
  });
}

// The result is false when there is no document, no database or a failed save. Only the missing
// document passes without a message.
bool SaveRawDocInPlace(_ViewCtl* viewer) {
  const auto target = targetOf(viewer);
  if (!target) return false;
  IEDoc& doc = *target->doc;
  const auto path = databasePath(doc);
  if (!path) return false;
  const auto db = openDatabase(*path);
  if (!db) return false;
  DocumentWriter writer(*db, doc, target->prefix, SaveKind::Raw);
  try {
    writer.openDatasets();
  } catch (const Aborted& aborted) {
    ui::msgBox(aborted.message);
    return false;
  }
  std::vector<com::ComPtr<ISpectrumDataset>> datasets;
  forEachDataset(&doc, [&](const com::ComPtr<ISpectrumDataset>& dataset) { datasets.push_back(dataset); });
  return transaction(*db, writer, [&] {
    LONG newest = 0;
    for (const auto& dataset : datasets) {
      Variant dirty;
      // Only a flag that exists and is false skips the dataset; one without the flag is written.
      if (TryGetProperty(propertiesOf(dataset.get()).get(), "isDirty", dirty) && !dirty.toBool()) continue;
      writer.markOld(dataset.get());
      newest = writer.writeDataset(dataset.get());
      writer.afterCommit.push_back([dataset] { setClean(dataset.get()); });
    }
    // If only the second of three datasets is changed and its new row is 41, the document's
    // annotations go under 41. If none is changed, `newest` stays 0, no rows are written, and the
    // empty transaction still gives true.
    if (newest > 0) writer.writeDocumentAnnotations(newest);
  });
}

// Empty, Null and zero-length text mean no prefix. The test ignores case but the spelling is
// returned as given, since tableName builds table names from it. A number such as 5 becomes the
// text "5" and is refused.
std::string checkedPrefix(const Variant& prefix) {
  if (prefix.isEmpty() || prefix.isNull()) return "";
  Variant text;
  if (FAILED(prefix.tryChange(VT_BSTR, text))) vb::raise(vb::kInvalidCall);
  const std::string value = text.toString();
  if (!value.empty() && vb::LCase(value) != "raw")
    throw com::vbError(vb::kInvalidCall, "Plotwise", "The table prefix must be empty, \"RAW\" or \"Raw\".");
  return value;
}

std::string errorText(const std::exception& error) {
  // A COM error carries its own description, which is used for the message; other exceptions give
  // what().
  if (const auto* com = dynamic_cast<const com::ComError*>(&error)) return com->description();
  return error.what();
}

}  // namespace viewer
