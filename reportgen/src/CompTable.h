#pragma once
// One cycle's composition table: a block of the sheet "Composition Tables" with one row per
// peak, its formulas and its workbook name.
#include <memory>
#include <string>

#include "KeyedList.h"
#include "TabulonModule.h"
#include "interfaces/Xsecta.h"
#include "workbook/WorkbookBuilder.h"

namespace tabulon {

// The sheet and the workbook a run writes, and its lookup of line names.
struct Report {
  std::shared_ptr<workbook::WorkbookBuilder> book;
  ILookup* lookup = nullptr;
};

// Numbers in formulas, with "." whatever the locale: the source energy as "#.00", the exponent
// with one decimal or as many as it needs; no leading zero (1486.60, .75).
std::string sourceEnergyText(double energy);
std::string exponentText(double exponent);

}  // namespace tabulon

class TCompTableImpl : public com::Object<_CompTableImpl<TCompTableImpl>, com::SupportsErrorInfo<_CompTable>>,
                       public com::ReportsAs<tabulon::kCompTableProgId> {
 public:
  TARNEX_DECL__COMPTABLE

  // A table that writes into the report's workbook, on its current worksheet.
  void setReport(tabulon::Report report) { report_ = std::move(report); }
  // Fills the block of one cycle (spectra) from row `row`, adding new peak tags to `tags`. A failure
  // before the table range throws; after it, a failing step is passed over.
  void fill(const std::string& sheet, long row, IDispatch* spectra, tabulon::KeyedList& tags);
  void writeHeader(const std::string& sheet, long row);

  // The table range's cell of a data row (1-based) and column.
  std::string cellReference(long dataRow, int col) const;

 private:
  std::string makeTag(IPeak* peak, long row);
  std::string makeUnique(std::string text) const;
  void writePeakRow(long row, IPeak* peak, ISpectrumDataset* dataset, tabulon::KeyedList& tags);
  void finishTable(long row, IDispatch* spectra);
  workbook::WorkbookBuilder& book();

  tabulon::Report report_;
  std::string sheet_;
  long startRow_ = 0;
  long count_ = 0;
  std::string definedName_;
  tabulon::KeyedList rows_;  // tag to its row among the data rows
};
