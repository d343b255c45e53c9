#pragma once
// What the analysis hangs below a saved spectrum: composition groups, their peaks, the
// peaks' fit constraints, and the chart annotations of documents, spectra and peaks.
#include <memory>

#include "ObjectUpdates.h"
#include "SpectrumRows.h"
#include "dao/Database.h"

namespace serialize {

enum class AnnotationParent { Spectrum = 0, Peak = 1, Document = 2 };

// Appends rows to the four tables of one open database. Each row is stored before the
// rows that name its key; new peak keys reach the peaks through the updates.
class AnalysisRowWriter {
 public:
  AnalysisRowWriter(dao::Database& db, Packer& packer, ObjectUpdates& updates);

  // The group's row, then its peaks with their annotations, then their constraints.
  void WriteCompositionGroup(IDispatch* group, LONG datasetId);
  // The annotations of the object, in collection order.
  void writeAnnotations(IDispatch* owner, LONG parent, AnnotationParent type);

 private:
  // Stored keys of the peaks written for one group, found by object identity.
  class PeakLookup;

  LONG writePeak(IDispatch* peak, IDispatch* group, LONG groupId);
  void writeConstraints(IDispatch* peak, LONG peakId, const PeakLookup& lookup);
  void WriteAnnotationRow(IDispatch* annotation, LONG parent, AnnotationParent type);

  Packer& packer_;
  ObjectUpdates& updates_;
  std::shared_ptr<dao::Recordset> groups_;
  std::shared_ptr<dao::Recordset> peaks_;
  std::shared_ptr<dao::Recordset> constraints_;
  std::shared_ptr<dao::Recordset> annotations_;
};

}  // namespace serialize
