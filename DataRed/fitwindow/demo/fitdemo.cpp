// The peak-fit window on a synthetic C 1s region, seeded with a group of three peaks, the
// third one linked to the first. "--fitted" fits them and shows the fitted curves;
// "--screenshot file.png" saves the window and quits. "--steep" shows the region on a steep tail, where its own
// Shirley passes diverge; "--valley" counts that sag between equal ends, where Begin Fit says why it cannot fit.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "SpChild.h"
#include "ui/QtDialogs.h"

namespace {

using spectrel::fitwindow::FitWindowSetup;

// C-C, C-O and C=O lines on a background that steps up on the high-energy side.
FitWindowSetup CarbonRegion() {
  constexpr int points = 301;
  constexpr double lowBe = 280.0;
  constexpr double step = 0.05;
  std::vector<double> counts(points);
  for (int i = 0; i < points; ++i) counts[i] = 400.0 + 250.0 / (1.0 + std::exp((284.8 - (lowBe + i * step)) / 0.4));
  for (auto [mean, height] : {std::pair{284.8, 5200.0}, std::pair{286.3, 1300.0}, std::pair{288.4, 650.0}}) {
    PKFIT::Peak shape(mean, 1.2, height, 80.0, 0.0, lowBe, step, points, "");
    for (int i = 0; i < points; ++i) counts[i] += shape.Profile()[i];
  }
  FitWindowSetup setup;
  setup.caption = "C 1s";
  for (double c : counts) setup.counts.push_back(static_cast<std::int32_t>(std::lround(c)));
  setup.lowBe = lowBe;
  setup.step = step;
  setup.fitFirst = 40;
  setup.fitLast = 260;
  setup.lowCounts = 0;
  setup.highCounts = 6500;
  return setup;
}

std::vector<FitPeakInput> SeededGroup() {
  std::vector<FitPeakInput> peaks(3);
  const struct {
    const char* name;
    double mean, height;
  } seeds[] = {{"C-C", 284.7, 4800.0}, {"C-O", 286.4, 1100.0}, {"C=O", 288.2, 700.0}};
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    peaks[i] = {seeds[i].name, seeds[i].mean, seeds[i].height, 1.1, 0.8, 0.0, {}};
    for (PKFIT::ParamType fixed : {PKFIT::ptGauss, PKFIT::ptAsymm}) {
      FitParamLink link;
      link.param = fixed;
      link.fixed = true;
      peaks[i].links.push_back(link);
    }
  }
  FitParamLink width{PKFIT::ptWidth, false, 0, "C-C", PKFIT::ptWidth, PKFIT::Relation::Difference, 0.0};
  peaks[2].links.push_back(width);
  return peaks;
}

// The C 1s region on an inelastic tail that rises steeply to the high-energy end, without a given background.
FitWindowSetup SteepRegion() {
  FitWindowSetup setup = CarbonRegion();
  setup.caption = "C 1s on a steep tail";
  const auto last = static_cast<double>(setup.counts.size() - 1);
  for (std::size_t i = 0; i < setup.counts.size(); ++i)
    setup.counts[i] += static_cast<std::int32_t>(std::lround(20000.0 * std::pow(static_cast<double>(i) / last, 3)));
  setup.highCounts = 21000;
  return setup;
}

// Counts that sag between equal ends, without a given background: no background lies under peaks there.
FitWindowSetup ValleyRegion() {
  FitWindowSetup setup = CarbonRegion();
  setup.caption = "Valley";
  const auto points = static_cast<double>(setup.counts.size());
  for (std::size_t i = 0; i < setup.counts.size(); ++i)
    setup.counts[i] = 2000 - static_cast<std::int32_t>(600.0 * std::sin(static_cast<double>(i) * M_PI / points));
  setup.highCounts = 2500;
  return setup;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::QtDialogs dialogs;
  const QStringList args = app.arguments();
  spectrel::fitwindow::TFormSpectrumChild window;
  const bool valley = args.contains("--valley");
  spectrel::fitwindow::LoadFitWindow(window, valley                     ? ValleyRegion()
                                             : args.contains("--steep") ? SteepRegion()
                                                                        : CarbonRegion());
  if (!spectrel::fitwindow::SeedWindowFromGroup(window, SeededGroup())) return 1;
  window.show();
  const qsizetype shot = args.indexOf("--screenshot");
  if (valley && shot >= 0 && shot + 1 < args.size()) {
    // The whole screen, with the box that tells why, while it is open.
    QTimer::singleShot(0, &window, [&] { window.ButtonFitClick(); });
    QTimer::singleShot(500, &window, [&] {
      const bool saved = window.screen()->grabWindow(0).save(args[shot + 1]);
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
      app.exit(saved ? 0 : 1);
    });
    return app.exec();
  }
  if (args.contains("--fitted")) window.ButtonFitClick();
  if (shot >= 0 && shot + 1 < args.size()) {
    QTimer::singleShot(0, &window, [&] { app.exit(window.grab().save(args[shot + 1]) ? 0 : 1); });
    return app.exec();
  }
  const int result = window.ShowModal();
  std::printf("%s with %zu peaks\n", result == spectrel::fitwindow::mrOK ? "Saved" : "Cancelled",
              window.PeakList()->PeakCount());
  return 0;
}
