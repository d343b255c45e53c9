#pragma once
// The viewer's own path between documents and the document tables of a project database:
// record readers, the loaders, the processed save and the raw save in place.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "com/Com.h"
#include "com/Variant.h"
#include "interfaces/Spectrel.h"
#include "interfaces/VornViewer.h"

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace viewer {

// The table prefix: "", "RAW" or "Raw" in any case (an empty value counts as ""); anything
// else is refused with an invalid-call error.
std::string checkedPrefix(const com::Variant& prefix);

// The text of an error that a database or component call raised.
std::string errorText(const std::exception& error);

// Packed arrays through one data-reduction engine, made when first needed.
class Packer {
 public:
  // The array of the element type that a row's type field names (0 32-bit integers,
  // 1 doubles); Null, any other type or bytes that are not whole elements are refused.
  com::Variant unpack(const com::Variant& packed, const com::Variant& dataType);
  // The packed form; fewer than two elements are refused.
  com::Variant pack(const com::Variant& values);

 private:
  IDataReductionEngine& engine();
  com::ComPtr<IDataReductionEngine> engine_;
};

// Record readers: the recordset is positioned on the row; nothing in it or in the database
// changes. The first four answer false for a row they cannot read; the last two raise.
bool ReadDatasetRecord(dao::Recordset& rs, com::ComPtr<ISpectrumDataset>& dataset, IEDoc& doc, Packer& packer);
bool ReadRawDatasetRecord(dao::Recordset& rs, com::ComPtr<ISpectrumDataset>& dataset, Packer& packer);
bool ReadCompGroupRecord(dao::Recordset& rs, com::ComPtr<ICompositionGroup>& group, Packer& packer);
bool ReadPeakRecord(dao::Recordset& rs, com::ComPtr<IPeak>& peak, ICompositionGroup& group, Packer& packer);
bool ReadConstraintRecord(dao::Recordset& rs, com::ComPtr<IPeakFitConstraint>& constraint, Packer& packer);
bool ReadAnnotationRecord(dao::Recordset& rs, com::ComPtr<IAnnotation>& annotation, Packer& packer);

// Loaders. The viewer gives the chart and takes the bindings; the result is the document's
// date, 0 when nothing was found or the operator stopped the load.
DATE LoadRawDoc(_ViewCtl* viewer, com::ComPtr<IEDoc>& doc, const std::string& path, const std::string& project,
                const std::string& experiment);
DATE LoadProcessedDoc(_ViewCtl* viewer, com::ComPtr<IEDoc>& doc, const std::string& path, const std::string& project,
                      const std::string& experiment);
// Appends the raw datasets of the project and experiment to the collection; always 0.
DATE ReloadRawDoc(com::ComPtr<IDispatch>& collection, const std::string& path, const std::string& project,
                  const std::string& experiment);

// The saves of the viewer's document, each one transaction; failures end in a message.
void SaveProcessedDoc(_ViewCtl* viewer);
bool SaveRawDocInPlace(_ViewCtl* viewer);

// Called at each checkpoint of a save with its name; what it raises fails the save there.
using SaveCheckpoint = std::function<void(std::string_view checkpoint)>;
void setSaveCheckpoint(SaveCheckpoint observer);

}  // namespace viewer
