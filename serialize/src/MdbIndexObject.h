#pragma once
// MdbIndex: reads a project database into a tree of raw units, reduced documents and
// spectra, with lookups by database id. Its scan first upgrades the database, asking the
// client through OnUpdateDb when the schema is older than the current one. A scan of one
// experiment reads only the raw units of that project and experiment, on the client's database.
#include <string>

#include "IndexObjects.h"
#include "dao/Database.h"

namespace serialize {

class MdbIndexObject : public com::Object<_MdbIndexImpl<MdbIndexObject>, com::SupportsErrorInfo<_MdbIndex>,
                                          com::ConnectionPointContainer> {
 public:
  MdbIndexObject();
  TARNEX_DECL__MDBINDEX

  Lifetime lifetime;
  struct Selection;

 private:
  // The upgrade a scan runs first; false when the client refused it.
  bool bringUpToDate(const std::shared_ptr<dao::Database>& db, const Selection& selection);
  // False when the client refused the upgrade; `asked` tells whether it was asked.
  bool AskUpdate(const std::shared_ptr<dao::Database>& db, bool& asked);
  void upgrade(dao::Database& db, bool asked, const Selection& selection);
  struct Rows;
  // Every raw unit of the database with its spectra and reduced documents.
  void BuildIndex(dao::Database& db);
  void buildIndex(dao::Database& db, const Selection& selection);
  void IndexRawSpectra(const Rows& rows, RawDataUnitObject& unit);
  void IndexDatasetUnits(const Rows& rows, RawDataUnitObject& unit);
  void IndexDocSpectra(const Rows& rows, DatasetUnitObject& document, RawDataUnitObject& unit);

  std::string fileName_;
  com::ComPtr<RawDataUnitCollectionObject> rawDocuments_;
  KeyedItems<_MdbSpectrumDataset> rawSpectra_;
  KeyedItems<_MdbSpectrumDataset> docSpectra_;
  KeyedItems<_MdbDatesetUnit> documents_;
  KeyedItems<_MdbRawDataUnit> rawUnits_;
  com::ConnectionPoint* events_;
};

// The name an index shows for a spectrum row: its name, else its region, else "Region" and
// its position; a name that reads as a number gets "Region" in front.
std::string spectrumNameOf(const com::Variant& name, const com::Variant& region, long position);

}  // namespace serialize
