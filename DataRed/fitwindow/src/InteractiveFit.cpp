/*
 * Runs one peak-fit window from setup to result: it checks the application and thread, loads the
 * spectrum, seeds the peaks if some are given, shows the window, and reads the fitted peaks back
 * after OK. The place of the last closed window is shared by all runs in the process.
 */
#include "spectrelfitwindow/InteractiveFit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>

#include "SpChild.h"

namespace spectrel::fitwindow {
namespace {

// Where the last fit window was when it closed, without the panel below its plot; width 0
// while none has closed.
QRect rememberedPlacement;

}  // namespace

// Returns false only if the user aborts at the error list. After "Continue..." the peaks that did
// load are moved into the window.
bool SeedWindowFromGroup(TFormSpectrumChild& window, const std::vector<FitPeakInput>& peaks) {
  std::vector<std::string> errors;
  LoadedFitPeaks loaded = LoadFitPeaks(peaks, *window.PeakList(), errors);
  if (!errors.empty()) {
    TOKBottomDlg dialog;
    for (const std::string& line : errors) dialog.Memo1->appendPlainText(QString::fromStdString(line));
    if (dialog.ShowModal() != mrOK) return false;
  }
  window.ShowPeakTable();
  for (auto& peak : loaded.peaks) window.AddPeakBox(std::move(peak));
  window.PeakList()->SetConstraintsActive(false);
  return true;
}

namespace {

// A remembered place lacks the bottom panel, so the panel's present height is added: 400
// remembered and a panel of 180 open 580 high.
void Place(TFormSpectrumChild& window) {
  if (rememberedPlacement.width() == 0) {
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(window.screen()->availableGeometry().center());
    window.move(frame.topLeft());
    return;
  }
  window.setGeometry(rememberedPlacement.adjusted(0, 0, 0, window.BottomHeight()));
}

}  // namespace

void LoadFitWindow(TFormSpectrumChild& window, const FitWindowSetup& setup) {
  window.setWindowTitle(QString::fromStdString(setup.caption));
  const auto points = static_cast<std::uint32_t>(setup.counts.size());
  // The width passed counts one step per point: 301 points at 0.05 give 15.05.
  auto* plot = new TSpecWndX(&window, {}, setup.counts, points, setup.step * points, setup.lowBe, setup.caption);
  window.InstallPlot(plot);
  PlotView view = plot->View();
  view.top = setup.highCounts;
  view.bottom = setup.lowCounts;
  view.autoBottom = view.autoTop = false;
  plot->SetView(view);
  window.SetFitRegion(setup.fitFirst, setup.fitLast, setup.background);
}

FitWindowResult RunFitWindow(const FitWindowSetup& setup) {
  // Both checks come before the window is built, since Qt ends the process when a widget is made
  // without a QApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw SpectrelError("The peak fit window needs an application that shows windows");
  if (QThread::currentThread() != QCoreApplication::instance()->thread())
    throw SpectrelError("The peak fit window opens only in the application's main thread");
  TFormSpectrumChild window;
  LoadFitWindow(window, setup);
  FitWindowResult result;
  if (setup.seed && !SeedWindowFromGroup(window, *setup.seed)) {
    result.outcome = FitWindowOutcome::Aborted;
    return result;
  }
  Place(window);
  const int shown = window.ShowModal();
  // Kept after a cancel too, so it stands before the early return.
  rememberedPlacement = window.geometry().adjusted(0, 0, 0, -window.BottomHeight());
  if (shown != mrOK) return result;
  result.outcome = FitWindowOutcome::Saved;
  result.report = ReadFitResults(*window.PeakList());
  result.report.iterations = window.FitEvaluations();
  return result;
}

}  // namespace spectrel::fitwindow

// Both pointers must be valid, and exceptions pass through to the caller.
void SpectrelRunFitWindow(const spectrel::fitwindow::FitWindowSetup* setup,
                          spectrel::fitwindow::FitWindowResult* result) {
  *result = spectrel::fitwindow::RunFitWindow(*setup);
}
