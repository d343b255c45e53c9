#pragma once
// Reduced documents: an analysis saved under its raw unit as a document row with a row per
// spectrum and, below each, its groups, peaks, constraints and annotations.
#include <optional>
#include <string>

#include "AnalysisRows.h"
#include "IndexObjects.h"
#include "ObjectUpdates.h"
#include "SpectrumRows.h"
#include "dao/Database.h"

namespace serialize {

// The raw unit a reduced document's rows name as their parent.
struct ParentUnit {
  LONG id = 0;
  std::string project;
  std::string experiment;
  DATE expDate = 0;
};

// The raw-unit object the value holds; null for Empty, Null or Nothing, a type mismatch for
// any other value.
RawDataUnitObject* RawUnitIn(const com::Variant& value);

// The parent as the rows of this database name it. A unit indexed from another database is
// this database's unit of the same project and experiment, copied in from the other
// database when there is none: a document never names a unit of another file.
ParentUnit ParentUnitIn(dao::Database& db, const RawDataUnitObject& unit);

// The first reduced document of that name under the unit (names compared without case).
std::optional<LONG> FindReducedDocument(dao::Database& db, const std::string& docName, LONG parentId);

// Writes the document as new rows. Spectra that carry a raw unit other than `unit` get the
// import marker around their history. The objects learn their new keys by applyToObjects,
// once the rows are committed.
class ReducedDocumentWriter {
 public:
  ReducedDocumentWriter(dao::Database& db, IEDoc& doc, const RawDataUnitObject* unit);
  LONG write(const ParentUnit& parent);
  void applyToObjects() { updates_.apply(); }

 private:
  void WriteDatasetRow(dao::Recordset& rs, ISpectrumDataset& spectrum, LONG docId, const ParentUnit& parent,
                       AnalysisRowWriter& analysis);
  std::string historyOf(ISpectrumDataset& spectrum);

  dao::Database& db_;
  IEDoc& doc_;
  const RawDataUnitObject* unit_;
  Packer packer_;
  ObjectUpdates updates_;
};

}  // namespace serialize
