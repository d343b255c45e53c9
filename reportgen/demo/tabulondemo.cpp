// The composition report of a three-cycle depth profile in a temporary machine root: each cycle
// holds the spectra of the sample data file with their peaks searched and fitted. The generator
// writes "CompositionReport.xlsx" into the data folder; the window shows the report's "Summary"
// through the worksheet view ("--sheet NAME" another of its sheets). "--screenshot file.png" saves
// the window and quits.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "testing/TempMachineRoot.h"
#include "Generator.h"
#include "LineNames.h"
#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "sheet/qt/SheetView.h"
#include "tabulontesting/FakeDepthProfile.h"
#include "ui/Fonts.h"
#include "workbook/BookBuilder.h"

namespace {

// A cycle of the sample file's spectra, each with its found peaks fitted.
com::ComPtr<tabulon::testing::TFakeItems> fittedCycle(long number) {
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  com::ComPtr<IEDoc> doc;
  COM_CHECK(engine->ImportSpectra(com::Bstr(SAMPLE_DATA_FILE), FileTypeUnspecified, doc.out()));
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc->get_Datasets(datasets.out()));
  LONG count = 0;
  COM_CHECK(datasets->get_Count(&count));
  auto cycle = com::make<tabulon::testing::TFakeItems>();
  for (LONG d = 1; d <= count; ++d) {
    com::ComPtr<ISpectrumDataset> dataset;
    COM_CHECK(datasets->get_Item(com::Variant(d), dataset.out()));
    COM_CHECK(dataset->put_Cycle(number));
    LONG points = 0;
    COM_CHECK(dataset->get_Npts(&points));
    com::ComPtr<IPeakDescriptorCollection> found;
    COM_CHECK(dataset->SearchForPeaks(points - 8, 7, VARIANT_FALSE, found.out()));
    com::ComPtr<ICompositionGroup> group;
    COM_CHECK(dataset->PeakFitFromDescriptors(found.get(), group.out()));
    if (!cycle->indexed) cycle->indexed = dataset;
    cycle->items.emplace_back(dataset.get());
  }
  return cycle;
}

}  // namespace

int main(int argc, char** argv) {
  // Static, so that the screenshot's exit removes it too.
  static const testing::TempMachineRoot root;
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  try {
    for (const char* library : {SPECTREL_LIBRARY, XSECTA_LIBRARY, TABULON_LIBRARY})
      COM_CHECK(com::registerServerLibrary(library));
    const auto database = fs::programFolder() / "programdb.mdb";
    std::filesystem::copy_file(PROGRAM_DATABASE, database);
    auto settings = registry::Key::create(HKEY_CURRENT_USER, "Software\\Corvane\\Xsecta");
    settings.writeString("Mdb path", database.string());
    settings.writeDword("Hide prompt", 1);

    auto profile = com::make<tabulon::testing::TFakeDepthProfile>();
    for (long number = 1; number <= 3; ++number)
      profile->cycles_->items.emplace_back(static_cast<IDepthProfileCycle*>(fittedCycle(number).get()));
    IDispatch* dp = static_cast<IDepthProfile*>(profile.get());

    const std::string written = tabulon::freeReportPath(fs::dataFolder()).string();
    auto generator = com::createObject<IDispatch>("Tabulon.Generator");
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_DISPATCH;
    byRef.ppdispVal = &dp;
    com::callMethod(generator.get(), "Execute", {com::Variant(byRef)});
    std::printf("written: %s\n", written.c_str());

    auto shown = std::make_shared<workbook::BookBuilder>((fs::dataFolder() / "shown.xlsx").string());
    tabulon::writeReport(shown, tabulon::processLookup(), dp);
    static sheet::Book book = shown->book();
    auto* view = new sheet::SheetView(book);
    // Measured in the fonts the view draws.
    for (int sheet = book.numSheets(); sheet >= 1; --sheet) {
      book.setSheet(sheet);
      book.fitColumns();
    }
    // "--sheet NAME" shows that sheet first.
    const QStringList shownArgs = QApplication::arguments();
    const qsizetype named = shownArgs.indexOf("--sheet");
    for (int sheet = 1; named >= 0 && named + 1 < shownArgs.size() && sheet <= book.numSheets(); ++sheet)
      if (book.sheetName(sheet) == shownArgs[named + 1].toStdString()) book.setSheet(sheet);
    view->setWindowTitle(QString::fromStdString("Tabulon: " + book.sheetName(book.sheet())));
    view->resize(900, 520);
    view->show();
  } catch (const com::ComError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  if (shot >= 0 && shot + 1 < args.size())
    QTimer::singleShot(400, [&] {
      QWidget* shown =
          QApplication::activeWindow() ? QApplication::activeWindow() : QApplication::topLevelWidgets().value(0);
      std::exit(shown && shown->grab().save(args[shot + 1]) ? 0 : 1);
    });
  return app.exec();
}
