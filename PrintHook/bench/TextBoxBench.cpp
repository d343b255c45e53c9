// A composition box from a sheet of 500 peaks read through the workbook's dispatch face:
// 8 listed columns extracted, measured and rendered as a PNG. Goal: at most 50 ms.
#include <benchmark/benchmark.h>

#include "layoutor/FitTable.h"
#include "layoutor/TblTextExtractor.h"
#include "layoutor/TextBoxPref.h"
#include "layoutortesting/CompositionBook.h"

namespace {

void CompositionBoxOf500Rows(benchmark::State& state) {
  sheet::Book book;
  layoutor::testing::fillCompositionBook(book, 500);
  const auto workbook = layoutor::testing::dispatchOf(book);
  layoutor::TextBoxPref settings(layoutor::kCompTableSection);
  settings.ReadFromIni(fs::IniFile(), layoutor::kCompTableColumns);
  for (auto _ : state) {
    layoutor::TEnumeratedColExtractor extractor(workbook.get(), 3, settings.columns);
    layoutor::TGenericTable table(nullptr, static_cast<unsigned>(extractor.GetColCount()));
    table.FillFromExtractor(extractor);
    const QByteArray picture = table.RenderToPicture();
    if (table.getRowCount() != 501 || picture.isEmpty()) state.SkipWithError("the box is not the sheet's");
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetLabel("goal <= 50 ms");
}
BENCHMARK(CompositionBoxOf500Rows)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
