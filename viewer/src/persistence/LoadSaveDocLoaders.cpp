// Documents read straight from the document tables through their stored queries, the
// objects bound to the viewer's chart as they arrive.
#include <algorithm>
#include <map>
#include <vector>

#include "Access.h"
#include "DatasetList.h"
#include "GtextObject.h"
#include "LoadSaveDoc.h"
#include "SpectrumObject.h"
#include "ViewCtlObject.h"
#include "dao/Constants.h"
#include "dao/DBEngine.h"
#include "ui/DialogService.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

using com::Variant;

// A stage's stored query with the fields its rows are read in order by: their parent's
// key first, which its index serves.
struct StageQuery {
  const char* name;
  const char* order;
};
struct StageQueries {
  StageQuery datasets;
  StageQuery groups;
  StageQuery peaks;
  StageQuery constraints;
  StageQuery annotations;
};
// Used by both the raw load and the reload; the processed load uses the reduced set below.
constexpr StageQueries rawQueries{{"qrytblrawdatasets", "ID"},
                                  {"qryRawCompGroups", "DatasetID, CompositionGroupID"},
                                  {"qrytblrawPeakList", "PeakGroupID, PeakID"},
                                  {"qrytblrawPeakFitconstraints", "PeakID, constraintid"},
                                  {"qryRawDataSetAnnotations", "parent, annotationtype, annotationid"}};
constexpr StageQueries reducedQueries{{"qrytbldatasets", "ID"},
                                      {"qryCompGroups", "DatasetID, CompositionGroupID"},
                                      {"qrytblPeakList", "PeakGroupID, PeakID"},
                                      {"qrytblPeakFitconstraints", "PeakID, constraintid"},
                                      {"qryDataSetAnnotations", "parent, annotationtype, annotationid"}};
// Document annotations live in the reduced annotations table for raw units too.
constexpr const char* documentAnnotationsQuery = "qryDataSetAnnotations";

// Raw hands groups and peaks to the viewer as they arrive, Processed has each spectrum's binding
// update itself instead, and Reload works without a viewer and binds nothing to a chart.
enum class Loader { Raw, Processed, Reload };

bool ask(const std::string& question) { return ui::msgBox(question, ui::vbYesNo | ui::vbQuestion) == ui::vbYes; }

std::string couldNotRead(const char* what) {
  return std::string("An error was detected while trying to read ") + what +
         ".  The database my be corrupted.  Would you like to continue and attempt to load anything possible?";
}

// The flag changes only the closing question; either way Yes means going on without the stage.
std::string openFailed(const char* stage, const std::string& error, bool loadAsMuch) {
  return std::string("An error occured while attempting to load the ") + stage + ".  The error was " + error +
         (loadAsMuch ? ".  Would you like to continue and load as much of this document as possible?."
                     : ".  Would you like to continue and attempt to load anything possible?");
}

// A stored query of the database, found in its catalog, opened deny-write and deny-read.
std::shared_ptr<dao::Recordset> openStored(dao::Database& db, const char* name) {
  return db.QueryDefs(name)->OpenRecordset(dao::dbOpenDynaset, dao::dbDenyWrite | dao::dbDenyRead);
}

// The stages' rows of one project and experiment: each stored query narrowed to the rows
// under the experiment's spectra, so that a load reads no other document's rows. A stage
// whose narrowing fails (a parent stage's query is missing, say) reads its whole query.
class ExperimentRows {
 public:
  ExperimentRows(const StageQueries& queries, std::string project, std::string experiment)
      : queries_(queries), project_(std::move(project)), experiment_(std::move(experiment)) {}

  // Opened directly, without the fallback of the other stages: if the spectra cannot be read there
  // is nothing to hang the rest on, so the error goes up to openExperiment and ends the load.
  std::shared_ptr<dao::Recordset> datasets(dao::Database& db) const {
    return open(db, queries_.datasets, "[project name] = [pparm] AND [experiment name] = [eparm]");
  }
  std::shared_ptr<dao::Recordset> groups(dao::Database& db) const {
    return stage(db, queries_.groups, "DatasetID IN (" + datasetIds() + ")");
  }
  std::shared_ptr<dao::Recordset> peaks(dao::Database& db) const {
    // The conditions nest: peaks are chosen by their groups, groups by their datasets, and
    // datasets by the two names. One broken query therefore makes the narrowing of each stage
    // below it fail too.
    return stage(db, queries_.peaks, "PeakGroupID IN (" + groupIds() + ")");
  }
  std::shared_ptr<dao::Recordset> constraints(dao::Database& db) const {
    return stage(db, queries_.constraints, "PeakID IN (" + peakIds() + ")");
  }
  std::shared_ptr<dao::Recordset> annotations(dao::Database& db) const {
    // Spectra and peaks share the parent column, so a row with parent 7 may belong to spectrum 7
    // or to peak 7. The annotation type, used as the second key when the rows are sorted out,
    // keeps them apart.
    return stage(db, queries_.annotations, "parent IN (" + datasetIds() + ") OR parent IN (" + peakIds() + ")");
  }

 private:
  std::shared_ptr<dao::Recordset> stage(dao::Database& db, const StageQuery& query, const std::string& where) const {
    try {
      return open(db, query, where);
    } catch (const std::exception&) {
      SetErrorInfo(0, nullptr);
      // The whole query may bring other documents' rows. They are never visited, because rows are
      // looked up by the ids of loaded parents; the ordering of the narrowed query is not applied
      // here.
      return openStored(db, query.name);
    }
  }
  std::shared_ptr<dao::Recordset> open(dao::Database& db, const StageQuery& query, const std::string& where) const {
    // An empty name makes a temporary query that is not stored in the database. The project and
    // experiment go in as parameters, so a quote in a name cannot break the statement.
    auto narrowed = db.CreateQueryDef("", std::string("PARAMETERS pparm Text(255), eparm Text(255); SELECT * FROM [") +
                                              query.name + "] WHERE " + where + " ORDER BY " + query.order);
    narrowed->Parameters("pparm")->Value(Variant(project_));
    narrowed->Parameters("eparm")->Value(Variant(experiment_));
    return narrowed->OpenRecordset(dao::dbOpenDynaset, dao::dbDenyWrite | dao::dbDenyRead);
  }
  // The innermost selection of the stages' conditions; it uses the same two parameters that open()
  // declares and fills.
  std::string datasetIds() const {
    return std::string("SELECT ID FROM [") + queries_.datasets.name +
           "] WHERE [project name] = [pparm] AND [experiment name] = [eparm]";
  }
  std::string groupIds() const {
    return std::string("SELECT CompositionGroupID FROM [") + queries_.groups.name + "] WHERE DatasetID IN (" +
           datasetIds() + ")";
  }
  std::string peakIds() const {
    return std::string("SELECT PeakID FROM [") + queries_.peaks.name + "] WHERE PeakGroupID IN (" + groupIds() + ")";
  }

  StageQueries queries_;
  std::string project_;
  std::string experiment_;
};

// The rows of a stage's query by their parent key (and kind), read in one pass, each parent's
// rows in the query's order.
class RowsByParent {
 public:
  // Only bookmarks are kept, not row contents, and the pass leaves the recordset at its end. A
  // reader must therefore come through each(), which moves it back to a row.
  RowsByParent(dao::Recordset& rs, const char* keyField, const char* kindField = nullptr) : rs_(rs) {
    // Moving to the first row of an empty recordset is an error in DAO, so an empty one is left
    // alone.
    if (rs.Bof() && rs.Eof()) return;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
      Variant key, kind(0);
      // A row whose key is Null or not a number belongs to no parent and is left out without a
      // message.
      if (FAILED(rs.Fields(keyField)->Value().tryChange(VT_I4, key))) continue;
      if (kindField && FAILED(rs.Fields(kindField)->Value().tryChange(VT_I4, kind))) continue;
      // Without a kind field the second key is 0, which is why the stages without kinds ask for
      // kind 0.
      rows_[{key.lVal, kind.lVal}].push_back(rs.GetBookmark());
    }
  }

  // Calls `visit` on each row of the parent until it answers false.
  template <class Visit>
  void each(LONG parent, LONG kind, Visit&& visit) {
    const auto found = rows_.find({parent, kind});
    if (found == rows_.end()) return;
    for (const dao::Bookmark& row : found->second) {
      // The visitor reads through this same recordset, so it must be on the row before the call.
      rs_.SetBookmark(row);
      // False ends the walk for this parent only; the caller is not told that it ended early.
      if (!visit()) return;
    }
  }

 private:
  // Held by reference: the recordset must stay open for as long as rows are visited.
  dao::Recordset& rs_;
  std::map<std::pair<LONG, LONG>, std::vector<dao::Bookmark>> rows_;
};

LONG idOf(IDispatch* object) { return com::getProperty(object, "ID").toLong(); }

// Copies the collection, counted from 1, into a vector through late-bound calls, so any owner with
// a collection of that name will do.
template <class T>
std::vector<com::ComPtr<T>> itemsOf(IDispatch* owner, const char* collection) {
  std::vector<com::ComPtr<T>> items;
  com::ComPtr<IDispatch> list(com::getProperty(owner, collection).pdispVal);
  const LONG count = com::getProperty(list.get(), "Count").toLong();
  for (LONG i = 1; i <= count; ++i) {
    const Variant item = com::getProperty(list.get(), "Item", {Variant(i)});
    items.push_back(com::ComPtr<IDispatch>(item.pdispVal).query<T>());
  }
  return items;
}

void addTo(IDispatch* owner, const char* collection, IDispatch* item) {
  // An item that cannot be added is dropped without a message, and the load goes on with the next.
  skipFailure([&] { com::callMethod(com::getProperty(owner, collection).pdispVal, "Add", {Variant(item)}); });
}

// Holds the state of one load and runs its stages in a fixed order: groups, peaks, constraints,
// annotations. Each stage finds its parents by walking the collections that the earlier ones
// filled, so a changed order would find no parents and attach nothing.
class DocumentLoad {
 public:
  DocumentLoad(Loader kind, _ViewCtl* viewer, const ExperimentRows& rows) : kind_(kind), viewer_(viewer), rows_(rows) {}

  // The datasets already read: false when the operator stopped the load.
  bool readStages(dao::Database& db, const std::vector<com::ComPtr<ISpectrumDataset>>& datasets) {
    datasets_ = datasets;
    // The chain stops at the first stage that answers false, so later queries are not even opened
    // after the operator gives up.
    return groups(db) && peaks(db) && constraints(db) && annotations(db);
  }

  void bindDataset(ISpectrumDataset& dataset) {
    if (kind_ == Loader::Reload) return;
    // Binding only affects the display: if it fails, the spectrum is still in the document and the
    // load goes on.
    skipFailure([&] {
      auto binding = SpectrumObject::bind(linkOf(viewer_), &dataset);
      const bool visible = flag(get(&dataset, &ISpectrumDataset::get_Visible));
      com::putProperty(binding.get(), "SVisible", Variant(visible));
      if (kind_ == Loader::Processed) {
        com::callMethod(binding.get(), "DataUpdate");
        return;
      }
      const std::string method = com::Bstr::attach(get(&dataset, &ISpectrumDataset::get_Method)).str();
      // A raw "Depth Profile" spectrum, in any case of letters, is kept off the chart even when
      // its stored state is visible; SVisible above still gets that stored state.
      const bool depthProfile = QString::fromStdString(method).compare("Depth Profile", Qt::CaseInsensitive) == 0;
      com::putProperty(binding.get(), "Visible", Variant(!depthProfile && visible));
    });
  }

  // Shared by the dataset loop and all the stages, so its engine is made at most once in a load.
  Packer packer;

 private:
  bool groups(dao::Database& db) {
    auto rs = openStage(db, &ExperimentRows::groups, "Composition Groups", false);
    // Without a recordset the stage could not be opened: the answer is true if the operator chose
    // to go on without it, and false if not.
    if (!rs) return !stopped_;
    RowsByParent rows(*rs, "DatasetID");
    for (const auto& dataset : datasets_) {
      const bool visible = flag(get(dataset.get(), &ISpectrumDataset::get_Visible));
      rows.each(idOf(dataset.get()), 0, [&] {
        com::ComPtr<ICompositionGroup> group;
        if (!ReadCompGroupRecord(*rs, group, packer)) return ask(couldNotRead("a Composition Group"));
        addTo(dataset.get(), "CompositionGroups", group.get());
        // Only a raw load shows groups at this point, with the visibility of their spectrum. The
        // group has already joined its dataset, so a failure here costs only the display.
        if (kind_ == Loader::Raw)
          skipFailure([&] {
            ICompositionGroup* bound = group.get();
            COM_CHECK(viewer_->AddBGExt(&bound));
            com::putProperty(bindingOf(group.get()).get(), "Visible", Variant(visible));
          });
        return true;
      });
    }
    return true;
  }

  bool peaks(dao::Database& db) {
    auto rs = openStage(db, &ExperimentRows::peaks, "Peaks", false);
    if (!rs) return !stopped_;
    // DAO matches field names without regard to case, so this spelling finds the same column as
    // the one in the query.
    RowsByParent rows(*rs, "peakgroupid");
    for (const auto& dataset : datasets_) {
      const bool visible = flag(get(dataset.get(), &ISpectrumDataset::get_Visible));
      // Groups come from the dataset's own collection, so peaks of a group that could not be read
      // or added are skipped as well.
      for (const auto& group : itemsOf<ICompositionGroup>(dataset.get(), "CompositionGroups"))
        rows.each(idOf(group.get()), 0, [&] {
          com::ComPtr<IPeak> peak;
          if (!ReadPeakRecord(*rs, peak, *group, packer)) return ask(couldNotRead("a Peak"));
          addTo(group.get(), "Peaks", peak.get());
          if (kind_ == Loader::Raw)
            skipFailure([&] {
              IPeak* bound = peak.get();
              COM_CHECK(viewer_->AddPKExt(&bound));
              com::putProperty(bindingOf(peak.get()).get(), "Visible", Variant(visible));
            });
          return true;
        });
    }
    return true;
  }

  bool constraints(dao::Database& db) {
    auto rs = openStage(db, &ExperimentRows::constraints, "Peak Constraints", true);
    if (!rs) return !stopped_;
    RowsByParent rows(*rs, "Peakid");
    forEachPeak([&](ISpectrumDataset&, IPeak& peak) {
      rows.each(idOf(&peak), 0, [&] {
        com::ComPtr<IPeakFitConstraint> constraint;
        // This reader raises on a bad row where the group and peak readers answer false, so the
        // question to the operator is asked from the handler.
        try {
          ReadConstraintRecord(*rs, constraint, packer);
        } catch (const std::exception&) {
          SetErrorInfo(0, nullptr);
          return ask(couldNotRead("a constrain for a peak"));
        }
        addTo(&peak, "Constraints", constraint.get());
        return true;
      });
    });
    return true;
  }

  bool annotations(dao::Database& db) {
    auto rs = openStage(db, &ExperimentRows::annotations, "Scan Annotations", true);
    if (!rs) return !stopped_;
    RowsByParent rows(*rs, "parent", "annotationtype");
    for (const auto& dataset : datasets_) {
      // Kind 0 rows belong to the spectrum and kind 1 rows to a peak; kind 2, the document's own,
      // is left to loadDocumentAnnotations.
      annotationsOf(*rs, rows, *dataset, dataset.get(), 0, "an annotation for a scan");
      for (const auto& group : itemsOf<ICompositionGroup>(dataset.get(), "CompositionGroups"))
        for (const auto& peak : itemsOf<IPeak>(group.get(), "Peaks"))
          annotationsOf(*rs, rows, *dataset, peak.get(), 1, "an annotation for a peak");
    }
    return true;
  }

  void annotationsOf(dao::Recordset& rs, RowsByParent& rows, ISpectrumDataset& dataset, IDispatch* parent, LONG type,
                     const char* what) {
    rows.each(idOf(parent), type, [&] {
      com::ComPtr<IAnnotation> annotation;
      try {
        ReadAnnotationRecord(rs, annotation, packer);
      } catch (const std::exception&) {
        SetErrorInfo(0, nullptr);
        return ask(couldNotRead(what));
      }
      addTo(parent, "Annotations", annotation.get());
      // The annotation already belongs to its parent here, so a failed binding leaves it stored
      // but not drawn.
      skipFailure([&] { bindAnnotation(*annotation, parent, dataset); });
      return true;
    });
  }

  void bindAnnotation(IAnnotation& annotation, IDispatch* parent, ISpectrumDataset& dataset) {
    if (kind_ != Loader::Reload) {
      // The cast holds only if the viewer is this program's own ViewCtlObject; another
      // implementation of the interface must not be passed in.
      static_cast<ViewCtlObject*>(viewer_)->bindAnnotation(&annotation, Variant(parent), &dataset);
      return;
    }
    // Without a viewer the text object is made here and tied in by hand: the annotation refers to
    // the text, and the text gets its annotation, spectrum and parent.
    auto text = com::make<GtextObject>();
    COM_CHECK(annotation.put_ObjectRef(static_cast<_Gtext*>(text.get())));
    text->setParentAnnot(&annotation);
    text->setSpec(&dataset);
    text->setParent(Variant(parent));
  }

  template <class Visit>
  void forEachPeak(Visit&& visit) {
    for (const auto& dataset : datasets_)
      for (const auto& group : itemsOf<ICompositionGroup>(dataset.get(), "CompositionGroups"))
        for (const auto& peak : itemsOf<IPeak>(group.get(), "Peaks")) visit(*dataset, *peak);
  }

  // The stage's query, or null: the operator was asked whether to go on without it.
  using Stage = std::shared_ptr<dao::Recordset> (ExperimentRows::*)(dao::Database&) const;
  std::shared_ptr<dao::Recordset> openStage(dao::Database& db, Stage rowsOf, const char* stage, bool loadAsMuch) {
    try {
      return (rows_.*rowsOf)(db);
    } catch (const std::exception& error) {
      SetErrorInfo(0, nullptr);
      // Remembered so that the stage, which sees only a null recordset, can tell "go on without
      // it" from "stop".
      stopped_ = !ask(openFailed(stage, errorText(error), loadAsMuch));
      return nullptr;
    }
  }

  Loader kind_;
  _ViewCtl* viewer_;
  // A reference, so the rows object must outlive the load; both callers declare it first in the
  // same function.
  const ExperimentRows& rows_;
  std::vector<com::ComPtr<ISpectrumDataset>> datasets_;
  bool stopped_ = false;
};

// Reads the recordset's current row. Each field is guarded on its own, so a missing column or a
// Null that cannot be converted leaves just that field unset.
void setDocumentFields(dao::Recordset& rs, IEDoc& doc, const std::string& path) {
  IDispatch* target = &doc;
  auto field = [&](const char* name) { return rs.Fields(name)->Value(); };
  auto properties = getObject(&doc, &IEDoc::get_Properties);
  skipFailure([&] { com::putProperty(target, "DocID", field("docId").changedTo(VT_I4)); });
  // The document takes the project's name as its own; the experiment's name is kept as a property.
  skipFailure([&] { com::putProperty(target, "DocName", field("project name").changedTo(VT_BSTR)); });
  skipFailure([&] { com::putProperty(target, "DocDate", field("DocDate").changedTo(VT_DATE)); });
  skipFailure([&] { com::putProperty(target, "DocDescription", field("Experiment Comment").changedTo(VT_BSTR)); });
  skipFailure(
      [&] { COM_CHECK(properties->Add(com::Bstr("Experiment"), field("experiment name").changedTo(VT_BSTR))); });
  skipFailure([&] { com::putProperty(target, "DocPath", Variant(path)); });
  skipFailure([&] {
    const Variant copy = field("ScriptCopyID");
    // A Null id is stored as the text "-1", so the property exists either way and holds text.
    COM_CHECK(properties->Add(com::Bstr("ScriptCopyID"), copy.isNull() ? Variant("-1") : copy.changedTo(VT_BSTR)));
  });
}

// The type-2 rows of the document: under its document row when it has one, else under the
// latest of its dataset rows that carries any.
void loadDocumentAnnotations(dao::Database& db, IEDoc& doc, LONG docId, Packer& packer) {
  // This query is opened whole, not narrowed to the experiment; the parent ids and kind 2 pick out
  // the rows.
  auto rs = openStored(db, documentAnnotationsQuery);
  RowsByParent byParent(*rs, "parent", "annotationtype");
  if (rs->Bof() && rs->Eof()) return;
  std::vector<LONG> parents;
  if (docId > 0)
    parents.push_back(docId);
  else
    forEachDataset(&doc, [&](const com::ComPtr<ISpectrumDataset>& dataset) { parents.push_back(idOf(dataset.get())); });
  // Sorting through reverse iterators puts the highest id first. Datasets 12, 15 and 14 are tried
  // as 15, 14, 12, and the search ends at the first that yields an annotation.
  std::sort(parents.rbegin(), parents.rend());
  for (LONG parent : parents) {
    bool found = false;
    byParent.each(parent, 2, [&] {
      com::ComPtr<IAnnotation> annotation;
      skipFailure([&] {
        ReadAnnotationRecord(*rs, annotation, packer);
        COM_CHECK(annotation->put_Visible(VARIANT_FALSE));
        COM_CHECK(getObject(&doc, &IEDoc::get_Annotations)->Add(annotation.get()));
        // Set only after the annotation has been read, hidden and added, so a parent whose rows
        // all fail does not end the search.
        found = true;
      });
      return true;
    });
    if (found) return;
  }
}

// The database at `path` and the experiment's spectra in it, or false: a box has said why.
bool openExperiment(const std::string& path, const ExperimentRows& rows, std::shared_ptr<dao::Database>& db,
                    std::shared_ptr<dao::Recordset>& rs) {
  // Opening the file and querying the spectra share one handler, since the load cannot go on
  // without either.
  try {
    db = dao::DBEngine::instance().OpenDatabase(path);
    rs = rows.datasets(*db);
  } catch (const std::exception& error) {
    ui::msgBox("An error occured while attempting to load the DataSets.  The error was " + errorText(error) +
               ".  It is not possible to continue.");
    return false;
  }
  return true;
}

// The common path of the raw and processed loads: open the experiment, fill the document from its
// first row, read a spectrum from each row, then run the stages and the document's own
// annotations. A document passed in is filled further; a null one is created.
DATE loadDocument(Loader kind, _ViewCtl* viewer, com::ComPtr<IEDoc>& doc, const std::string& path,
                  const std::string& project, const std::string& experiment) {
  SetErrorInfo(0, nullptr);
  if (!doc) doc = com::createObject<IEDoc>("Spectrel.EDoc");
  const ExperimentRows rows(kind == Loader::Processed ? reducedQueries : rawQueries, project, experiment);
  std::shared_ptr<dao::Database> db;
  std::shared_ptr<dao::Recordset> rs;
  if (!openExperiment(path, rows, db, rs)) return 0;
  if (rs->Bof() && rs->Eof()) {
    // Only the processed load reports an empty result; a raw load just returns 0, and its caller
    // has to notice.
    if (kind == Loader::Processed) ui::msgBox("Error: Could not find document.");
    return 0;
  }
  // The document's fields, date and id must be taken now, while the recordset is on its first row;
  // the loop below moves it to the end.
  setDocumentFields(*rs, *doc, path);
  DATE result = 0;
  // A date that cannot be read leaves the result at 0, which callers cannot tell from a document
  // that was not found.
  skipFailure([&] { result = rs->Fields("DocDate")->Value().changedTo(VT_DATE).date; });
  LONG documentRow = 0;
  skipFailure([&] { documentRow = rs->Fields("docId")->Value().changedTo(VT_I4).lVal; });

  DocumentLoad load(kind, viewer, rows);
  for (; !rs->Eof(); rs->MoveNext()) {
    com::ComPtr<ISpectrumDataset> dataset;
    if (ReadDatasetRecord(*rs, dataset, *doc, load.packer))
      load.bindDataset(*dataset);
    else if (!ask(couldNotRead("a scan")))
      break;
  }
  // Closed before the stages start, so the deny-read and deny-write hold on the spectra ends
  // before their queries read the same source.
  rs->Close();
  std::vector<com::ComPtr<ISpectrumDataset>> datasets;
  // Gathered from the document and not from the loop, so spectra that a passed-in document already
  // held go through the stages as well.
  forEachDataset(doc.get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) { datasets.push_back(dataset); });
  // Stopping gives 0, but the document keeps whatever was read up to then.
  if (!load.readStages(*db, datasets)) return 0;
  // These annotations are optional: if their query cannot be opened, the load still returns its
  // date.
  skipFailure([&] { loadDocumentAnnotations(*db, *doc, documentRow, load.packer); });
  return result;
}

}  // namespace

DATE LoadRawDoc(_ViewCtl* viewer, com::ComPtr<IEDoc>& doc, const std::string& path, const std::string& project,
                const std::string& experiment) {
  return loadDocument(Loader::Raw, viewer, doc, path, project, experiment);
}

DATE LoadProcessedDoc(_ViewCtl* viewer, com::ComPtr<IEDoc>& doc, const std::string& path, const std::string& project,
                      const std::string& experiment) {
  return loadDocument(Loader::Processed, viewer, doc, path, project, experiment);
}

DATE ReloadRawDoc(com::ComPtr<IDispatch>& collection, const std::string& path, const std::string& project,
                  const std::string& experiment) {
  // A collection passed in is appended to; only a null one is replaced by a new list.
  if (!collection) collection = com::make<DatasetListObject>();
  const ExperimentRows rows(rawQueries, project, experiment);
  std::shared_ptr<dao::Database> db;
  std::shared_ptr<dao::Recordset> rs;
  if (!openExperiment(path, rows, db, rs)) return 0;
  if (rs->Bof() && rs->Eof()) {
    ui::msgBox("Error: Could not find document.");
    return 0;
  }
  // The null viewer is allowed only with Reload, since the code that uses the viewer first checks
  // the kind of load.
  DocumentLoad load(Loader::Reload, nullptr, rows);
  for (; !rs->Eof(); rs->MoveNext()) {
    com::ComPtr<ISpectrumDataset> dataset;
    // This reader gets no document, so the spectrum has to be added to the collection here; it is
    // not bound to a chart.
    if (ReadRawDatasetRecord(*rs, dataset, load.packer))
      com::callMethod(collection.get(), "Add", {Variant(static_cast<IDispatch*>(dataset.get()))});
    else if (!ask("An error was detected while trying to read a scan.  The database may be corrupted.  Would you "
                  "like to continue and attempt to load anything possible?"))
      break;
  }
  rs->Close();
  std::vector<com::ComPtr<ISpectrumDataset>> datasets;
  const LONG count = com::getProperty(collection.get(), "Count").toLong();
  // Read back from the collection, counted from 1, because there is no document here to walk for
  // the spectra that the stages need.
  for (LONG i = 1; i <= count; ++i)
    datasets.push_back(com::ComPtr<IDispatch>(com::callMethod(collection.get(), "Item", {Variant(i)}).pdispVal)
                           .query<ISpectrumDataset>());
  load.readStages(*db, datasets);
  return 0;
}

}  // namespace viewer
