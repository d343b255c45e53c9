// The designer on a C 1s analysis: a viewer and a composition control that answer by name, the
// chart of the spectrum, and the composition box made by itself. With --screenshots DIR it saves
// designer.png and designer.pdf (the page printed) and closes.
#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QTimer>
#include <cmath>
#include <memory>

#include "chart/Automation.h"
#include "fs/IniFile.h"
#include "layoutor/Appdir.h"
#include "layoutor/DForm.h"
#include "layoutor/PrintHook.h"
#include "layoutortesting/C1sChart.h"
#include "layoutortesting/CompositionBook.h"
#include "layoutortesting/HostDouble.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"

namespace {

using namespace layoutor;
using testing::HostDouble;

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;

  com::ComPtr<ITChart> chart = testing::c1sChart();
  HostDouble *viewer, *spectrum, *comptbl;
  com::ComPtr<IDispatch> viewerRef = HostDouble::make(viewer), spectrumRef = HostDouble::make(spectrum),
                         comptblRef = HostDouble::make(comptbl);
  viewer->answer("ActiveChart", com::Variant(static_cast<IDispatch*>(chart.get())));
  viewer->answer("project", "Steel passivation");
  viewer->answer("ExperimentName", "C 1s high resolution");
  viewer->answer("comment", "Sample 4, after 60 s etch");
  viewer->answer("Method", "Narrow");
  viewer->answer("Region", "C 1s");
  viewer->answer("EvStep", 0.05);
  viewer->answer("cycle", short(1));
  viewer->answer("IsScanned", true);
  viewer->answer("Resolution", 20);
  viewer->answer("SpotSize", 400);
  viewer->answer("EtchTime", 60.0 / 86400);
  viewer->answer("SDateAquired", "2026-12-18 09:40");
  viewer->answer("SOperator", "M. Keller");
  viewer->answer("CSpectrum", com::Variant(spectrumRef.get()));
  spectrum->answer("NScans", 8);
  sheet::Book composition;
  testing::fillCompositionBook(composition, 3);
  composition.setSheet(3);
  // The three C 1s states of the fit: line, binding energy, FWHM, area, cross section,
  // scans, normalised area and atomic per cent in the columns the composition box shows.
  const char* states[3][8] = {{"C-C", "284.80", "1.10", "7120", "1.000", "8", "7120", "71.4"},
                              {"C-O", "286.30", "1.15", "1930", "1.000", "8", "1930", "19.4"},
                              {"O-C=O", "288.90", "1.20", "920", "1.000", "8", "920", "9.2"}};
  const int columns[8] = {23, 7, 10, 8, 26, 20, 9, 15};
  for (int peak = 0; peak < 3; ++peak)
    for (int c = 0; c < 8; ++c) composition.setTextRC(peak + 2, columns[c], states[peak][c]);
  com::ComPtr<IDispatch> compositionRef = testing::dispatchOf(composition);
  comptbl->answer("Comptbl", com::Variant(compositionRef.get()));

  // The composition box makes itself, as when the composition sheet is shown.
  const std::string iniPath = PrintHookIniPath();
  fs::IniFile ini = fs::IniFile::load(iniPath);
  ini.set(kCompTableSection, "AutoGenerate", "1");
  // Under "COMPOSITION TABLE", where the user left the last box.
  ini.set(kPeakFitSection, "Center", "6500");
  ini.set(kPeakFitSection, "Top", "9300");
  ini.set(kFormSection, "Width", "900");
  ini.set(kFormSection, "Height", "900");
  ini.flush(iniPath);

  const QStringList args = app.arguments();
  const qsizetype shots = args.indexOf("--screenshots");
  bool saved = true;
  if (shots >= 0 && shots + 1 < args.size()) {
    const QDir folder(args[shots + 1]);
    QTimer::singleShot(300, &app, [&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TForm1*>(window);
        if (!form || !form->isVisible()) continue;
        saved = form->grab().save(folder.filePath("designer.png"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath("designer.pdf"));
        ui::PrinterDevice device(printer);
        form->setPrintDevice(&device);
        form->PrintSheetExecute();
        form->setPrintDevice(nullptr);
        form->reject();
      }
    });
  }
  try {
    RunDesigner(viewerRef.get(), comptblRef.get());
  } catch (const std::exception& e) {
    qWarning("%s", e.what());
    return 1;
  }
  return saved ? 0 : 1;
}
