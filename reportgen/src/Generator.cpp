/*
 * Runs the report from the line-name lookup to the finished workbook. execute loads the lookup,
 * picks a free path and hands a book to writeReport, which stacks one composition table per cycle
 * and then adds the summary. The tables share the book and one tag list, which must be complete
 * before the summary turns it into columns.
 */
#include "Generator.h"

#include "CompTable.h"
#include "LineNames.h"
#include "SummaryTables.h"
#include "fs/MachineRoot.h"
#include "workbook/BookBuilder.h"

namespace tabulon {

std::filesystem::path freeReportPath(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / "CompositionReport.xlsx";
  for (int n = 1; std::filesystem::exists(path); ++n)
    path = folder / ("CompositionReport-" + std::to_string(n) + ".xlsx");
  return path;
}

void writeReport(const std::shared_ptr<workbook::WorkbookBuilder>& shared, ILookup& lookup, IDispatch* profile) {
  workbook::WorkbookBuilder& book = *shared;
  // Added before the null check, so a report without a profile still has its one sheet.
  book.addWorksheet(kTablesSheet, "");
  if (!profile) return;
  auto depthProfile = itemAs<IDepthProfile>(com::Variant(profile));
  com::ComPtr<IDispatch> cycles;
  COM_CHECK(depthProfile->get_Cycles(cycles.out()));
  std::vector<com::ComPtr<TCompTableImpl>> tables;
  KeyedList tags;
  long row = 1;
  forEachItem(cycles.get(), [&](const com::Variant& item) {
    auto cycle = itemAs<IDispatch>(item);
    auto table = com::make<TCompTableImpl>();
    table->setReport({shared, &lookup});
    table->fill(kTablesSheet, row, cycle.get(), tags);
    // A table with data rows 3 and 4 returns 6, so the next title goes to row 7.
    row = table->rowAfter() + 1;
    tables.push_back(table);
  });
  book.addWorksheet(kSummarySheet, kTablesSheet);
  writeSummary(book, tables, tags);
}

}  // namespace tabulon

void TGeneratorImpl::execute(IDispatch** dp) {
  ILookup& lookup = tabulon::processLookup();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  COM_CHECK(lookup.UISearchAndLoad(&loaded));
  const std::string path = tabulon::freeReportPath(fs::dataFolder()).string();
  // Built in memory and written at the end: a failure leaves no file.
  auto book = std::make_shared<workbook::BookBuilder>(path, workbook::openWithDesktop);
  tabulon::writeReport(book, lookup, dp ? *dp : nullptr);
  book->finish();
}
