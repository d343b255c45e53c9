/*
 * Saves a raw unit as one RawtblDoc row plus a RawDataSets row per spectrum, replacing what was
 * stored under the same project and experiment. The writer first finds the rows with these names,
 * empties the first one and merges the others into it, then fills the unit row and appends the
 * spectra. All database work runs inside one transaction, while new keys and clean marks for the
 * spectra are collected in an ObjectUpdates and applied only afterwards. A save that throws
 * therefore leaves the objects in memory as they were.
 */
#include "DocumentUnits.h"

#include <utility>
#include <vector>

#include "DatabaseArgument.h"
#include "dao/Transaction.h"
#include "DocumentStatements.h"
#include "ObjectUpdates.h"
#include "PropertyAccess.h"
#include "SpectrumRows.h"

namespace serialize {
namespace {

using com::Variant;

constexpr char unitSpectraDeleteSql[] =
    "PARAMETERS id Long; DELETE RawDataSets.*, RawDataSets.DocID From RawDataSets WHERE (((RawDataSets.DocID)=[id]));";

// Binds one key to the statement's id parameter and runs it; the SQL must declare a parameter of
// that name.
void executeWithId(dao::Database& db, const char* sql, Variant id) {
  auto statement = db.CreateQueryDef("", sql);
  statement->Parameters("id")->Value(id);
  statement->Execute();
}

Variant member(IDispatch* object, const char* name) { return com::getProperty(object, name); }

// The unit row that stays, emptied as the mode asks; the duplicates of its names go, and
// their reduced documents move to it.
class RawUnitWriter {
 public:
  // The database, document and name are kept by reference, so they must outlive the writer.
  RawUnitWriter(dao::Database& db, IEDoc& doc, const RawUnitName& name, bool appendOnly, ISpectrumDataset* spectrum)
      : db_(db), doc_(doc), name_(name), appendOnly_(appendOnly), spectrum_(spectrum) {}

  // Must run inside a transaction, since it deletes the old rows before it writes the new ones.
  // The result is the key of the unit row, new or kept.
  LONG save(std::optional<LONG> groupId) {
    auto spectra = SpectraOf(doc_);
    auto units = findUnits();
    // Taken before clearUnit moves the cursor to the end, where Eof would no longer tell whether a
    // unit was found.
    bool found = !units->Eof();
    if (found) clearUnit(*units);
    // Removes spectrum rows that carry these names but belong to no unit row, having DocId 0.
    auto legacy = db_.CreateQueryDef("",
                                     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ), id Long; DELETE RawDataSets.*, "
                                     "RawDataSets.[Project Name], RawDataSets.[Experiment Name] From RawDataSets "
                                     "WHERE (((RawDataSets.[Project Name])=[prj]) AND ((RawDataSets.[Experiment "
                                     "Name])=[exp]) AND ((RawDataSets.[DocId])=[id]) );");
    legacy->Parameters("prj")->Value(Variant(name_.project));
    legacy->Parameters("exp")->Value(Variant(name_.experiment));
    legacy->Parameters("id")->Value(Variant(0));
    legacy->Execute();
    if (!found) {
      units->AddNew();
    } else {
      // clearUnit has walked past the last row, so the cursor goes back to the first, the one that
      // was kept.
      units->MoveFirst();
      units->Edit();
    }
    // Jet assigns the counter at AddNew, so the key can be read here for a new row as well as for
    // a kept one.
    LONG docId = units->Fields("DocID")->Value().toLong();
    units->Fields("DocPath")->Value(Variant(db_.Name()));
    units->Fields("DocDate")->Value(member(&doc_, "DocDate"));
    units->Fields("Project")->Value(Variant(name_.project));
    units->Fields("Experiment")->Value(Variant(name_.experiment));
    units->Fields("DocDesc")->Value(Variant(name_.description));
    // A given group id is stored as it is. Otherwise the first spectrum's GroupID is reduced to
    // its last two digits, so 203 gives 3, and a document without spectra gets 0.
    units->Fields("DocType")->Value(Variant(groupId ? *groupId
                                            : spectra.empty()
                                                ? 0
                                                : member(spectra.front().get(), "GroupID").toLong() % 100));
    units->Update();
    auto rows = db_.OpenRecordset("RawDatasets", dao::dbOpenTable, dao::dbAppendOnly);
    // When only appending, the one spectrum is picked by object identity, so it must be a member
    // of the document's collection to be written.
    for (const auto& spectrum : spectra)
      if (!appendOnly_ || com::isSameObject(spectrum.get(), spectrum_)) writeRow(*rows, *spectrum, docId);
    return docId;
  }

  void applyToObjects() { updates_.apply(); }

 private:
  // A dynaset, because the same recordset is later used to add, edit and delete unit rows.
  std::shared_ptr<dao::Recordset> findUnits() {
    auto query = db_.CreateQueryDef("",
                                    "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT RawtblDoc.* From RawtblDoc "
                                    "WHERE (((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));");
    query->Parameters("prj")->Value(Variant(name_.project));
    query->Parameters("exp")->Value(Variant(name_.experiment));
    return query->OpenRecordset(dao::dbOpenDynaset);
  }

  // Expects the cursor on the first row and leaves it at the end. With rows 4, 7 and 9, unit 4
  // stays, the reduced documents of 7 and 9 get ParentID 4, and rows 7 and 9 are deleted.
  void clearUnit(dao::Recordset& units) {
    Variant kept = units.Fields("DocID")->Value();
    if (!appendOnly_) {
      executeWithId(db_, unitSpectraDeleteSql, kept);
    } else if (spectrum_) {
      auto statement = db_.CreateQueryDef("",
                                          "PARAMETERS docid Long, id Long; DELETE RawDataSets.* From RawDataSets WHERE "
                                          "(((RawDataSets.DocID)=[docid]) AND ((RawDataSets.ID)=[id]));");
      statement->Parameters("docid")->Value(kept);
      // The ID the spectrum has from its last save selects its old row; the row written later gets
      // a new one.
      statement->Parameters("id")->Value(member(spectrum_, "ID"));
      statement->Execute();
    }
    auto reparent = db_.CreateQueryDef(
        "", "PARAMETERS kept Long, id Long; UPDATE tblDoc SET tblDoc.ParentID = [kept] WHERE tblDoc.ParentID=[id];");
    reparent->Parameters("kept")->Value(kept);
    // Starts with MoveNext to step over the kept row.
    for (units.MoveNext(); !units.Eof(); units.MoveNext()) {
      Variant duplicate = units.Fields("DocID")->Value();
      executeWithId(db_, unitSpectraDeleteSql, duplicate);
      reparent->Parameters("id")->Value(duplicate);
      // Moves the reduced documents before their old parent row is deleted, so that they never
      // point to a missing unit.
      reparent->Execute();
      units.Delete();
    }
  }

  // Adds the spectrum's row and stores it.
  void writeRow(dao::Recordset& rows, ISpectrumDataset& spectrum, LONG docId) {
    rows.AddNew();
    rows.Fields("docId")->Value(Variant(docId));
    rows.Fields("Project Name")->Value(Variant(name_.project));
    rows.Fields("experiment name")->Value(Variant(name_.experiment));
    rows.Fields("Experiment Comment")->Value(Variant(name_.description));
    rows.Fields("DocDate")->Value(member(&doc_, "DocDate"));
    std::string history = member(&spectrum, "History").toString();
    rows.Fields("History")->Value(Variant(history.empty() ? std::string("RawData") : history));
    rows.Fields("User")->Value(member(&spectrum, "SOperator"));
    WriteSpectrumFields(rows, spectrum, packer_);
    Variant tag = member(&spectrum, "Tag");
    // The field is left unset for a Null, Empty or blank tag.
    if (!tag.isNull() && !tag.isEmpty() && !tag.toString().empty()) rows.Fields("Tag")->Value(Variant(tag.toString()));
    // The key is read while the record is still being added, and only noted here; the spectrum
    // receives it in applyToObjects.
    updates_.set(&spectrum, "ID", rows.Fields("ID")->Value());
    rows.Update();
    updates_.markClean(&spectrum);
  }

  dao::Database& db_;
  IEDoc& doc_;
  const RawUnitName& name_;
  bool appendOnly_;
  ISpectrumDataset* spectrum_;
  Packer packer_;
  ObjectUpdates updates_;
};

}  // namespace

LONG SaveRawDataUnit(dao::Database& db, IEDoc& doc, const RawUnitName& name, bool appendOnly,
                     ISpectrumDataset* spectrum, std::optional<LONG> groupId) {
  RawUnitWriter writer(db, doc, name, appendOnly, spectrum);
  LONG docId = 0;
  dao::inTransaction(db, [&] { docId = writer.save(groupId); });
  // Reached only when the transaction has ended without an exception.
  writer.applyToObjects();
  return docId;
}

std::vector<com::ComPtr<ISpectrumDataset>> SpectraOf(IEDoc& doc) {
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc.get_Datasets(datasets.out()));
  LONG count = 0;
  COM_CHECK(datasets->get_Count(&count));
  std::vector<com::ComPtr<ISpectrumDataset>> spectra;
  // The collection counts from 1, so the last valid index is count itself.
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<ISpectrumDataset> spectrum;
    COM_CHECK(datasets->get_Item(Variant(i), spectrum.out()));
    spectra.push_back(spectrum);
  }
  return spectra;
}

}  // namespace serialize
