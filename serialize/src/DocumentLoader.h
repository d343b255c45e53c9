#pragma once
// Documents rebuilt from their rows: a raw unit with its spectra, or a reduced document with
// its spectra and everything below them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FieldTable.h"
#include "dao/Database.h"

namespace serialize {

// One load on one database. It keeps the prepared child queries, so that a spectrum row can
// be read later with the children of the same kind of document.
class DocumentLoader {
 public:
  // Told of what the load had to leave out.
  using Report = std::function<void(const std::string& message)>;

  // Brings the dataset tables up to the current fields first.
  DocumentLoader(std::shared_ptr<dao::Database> db, bool raw, Report report);

  // Fills the new document with the header and the spectra of the document `id`; all of
  // them, or only the one whose key is spectrumId. Nothing is set when no row matches.
  void loadDocument(LONG id, std::optional<LONG> spectrumId, IEDoc& doc);
  // A new spectrum from the current document row, added to the document.
  void loadSpectrum(dao::Recordset& rs, IEDoc& doc);

 private:
  struct ChildQueries {
    std::shared_ptr<dao::QueryDef> groups, datasetAnnotations, peaks, peakAnnotations, constraints;
  };

  std::shared_ptr<dao::Recordset> openDocumentRows(LONG id, std::optional<LONG> spectrumId);
  void loadHeader(dao::Recordset& rs, IEDoc& doc);
  void loadDocumentAnnotations(const com::Variant& docId, IEDoc& doc);
  void loadAnnotations(dao::Recordset& rows, IDispatch* parent, std::optional<bool> visible);
  void loadGroups(ISpectrumDataset& spectrum);
  void loadPeaks(ICompositionGroup& group);
  void loadConstraints(const std::vector<com::ComPtr<IPeak>>& peaks);
  void linkMaster(IPeakFitConstraint& constraint, const com::Variant& masterId,
                  const std::vector<com::ComPtr<IPeak>>& peaks, LONG peakId);

  std::shared_ptr<dao::Database> db_;
  bool raw_;
  Report report_;
  std::optional<ChildQueries> queries_;
  Packer packer_;
};

}  // namespace serialize
