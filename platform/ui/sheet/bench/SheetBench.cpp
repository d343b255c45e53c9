// Recalculation, files and sort of composition-sized books.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "sheet/BookFile.h"

namespace {

using sheet::Book;

// 3 sheets of 1,000 rows by 26 columns: numbers in A to M, formulas in N to Z, percentages
// over a name for the whole column H of each sheet.
Book compositionBook() {
  Book book;
  book.setNumSheets(3);
  for (int s = 1; s <= 3; ++s) {
    book.setSheet(s);
    std::string name = "Areas" + std::to_string(s);
    // Defined while sheet s is active, so the reference without a sheet name means column H of
    // that sheet.
    book.setDefinedName(name, "$H$1:$H$1000");
    for (int r = 1; r <= 1000; ++r) {
      std::string n = std::to_string(r);
      for (int c = 1; c <= 13; ++c) book.setNumberRC(r, c, r * 0.5 + c);
      // Each row sums the whole column. In row 1, H is 8.5 and the sum 258250, which gives about
      // 0.0033.
      book.setFormulaRC(r, 14, "100*H" + n + "/SUM(" + name + ")");
      book.setFormulaRC(r, 15, "H" + n + "/M" + n + "/G" + n);
      book.setFormulaRC(r, 16, "A" + n + "*((B" + n + "-C" + n + ")/(B" + n + "- 284.6))^D" + n);
      // E is always 1 less than F, so each of these formulas takes the second branch and adds O
      // and P.
      for (int c = 17; c <= 26; ++c)
        book.setFormulaRC(r, c, "IF(E" + n + ">F" + n + ",N" + n + ",O" + n + "+P" + n + ")");
    }
  }
  // Done here so that copies start with their results in place.
  book.recalculate();
  return book;
}

// Built on the first call and shared from then on; const, so one benchmark cannot change the input
// of another.
const Book& sharedBook() {
  static const Book book = compositionBook();
  return book;
}

void RecalculationAfterOneEdit(benchmark::State& state) {
  // A copy, because the loop edits it.
  Book book = sharedBook();
  double value = 1;
  for (auto _ : state) {
    // A new number each time, in H500 of sheet 3, which the builder left active. It feeds the sum
    // behind every percentage in column N there.
    book.setNumberRC(500, 8, value += 1);
    book.recalculate();
  }
  state.SetLabel("goal <= 50 ms");
}
BENCHMARK(RecalculationAfterOneEdit)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void OwnFormatWrite(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sheet::ownFormat(sharedBook()));
  state.SetLabel("goal <= 200 ms");
}
BENCHMARK(OwnFormatWrite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void OwnFormatRead(benchmark::State& state) {
  // Made before the loop, so only reading is timed.
  QByteArray data = sheet::ownFormat(sharedBook());
  for (auto _ : state) benchmark::DoNotOptimize(sheet::bookFromOwnFormat(data));
  state.SetLabel("goal <= 300 ms");
}
BENCHMARK(OwnFormatRead)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void XlsxWrite(benchmark::State& state) {
  QTemporaryDir folder;
  std::string path = folder.filePath(QStringLiteral("book.xlsx")).toStdString();
  for (auto _ : state) sheet::writeEx(sharedBook(), path, sheet::FileType::Xlsx);
  state.SetLabel("goal <= 300 ms");
}
BENCHMARK(XlsxWrite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void SortTenThousandRowsByThreeKeys(benchmark::State& state) {
  Book unsorted;
  for (int r = 1; r <= 10000; ++r) {
    // The three keys have 13, 101 and 7 distinct values and repeat together every 13 * 101 * 7 =
    // 9191 rows. Rows 1 and 9192 therefore tie on all three, and the sort must keep their order.
    unsorted.setNumberRC(r, 1, (r * 7919) % 13);
    unsorted.setNumberRC(r, 2, (r * 104729) % 101);
    unsorted.setNumberRC(r, 3, r % 7);
    unsorted.setNumberRC(r, 4, r);
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Every round needs unsorted rows; the copy is made with the clock stopped so that only the
    // sort counts.
    Book book = unsorted;
    state.ResumeTiming();
    book.sort({1, 1, 10000, 4}, true, {1, 2, 3});
  }
  state.SetLabel("goal <= 100 ms");
}
BENCHMARK(SortTenThousandRowsByThreeKeys)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
