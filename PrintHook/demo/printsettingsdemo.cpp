// A C 1s spectrum restyled from a chart-settings file (left grid pen hidden, a two-line
// header) and restored from the settings captured before. "Restyle" and "Restore" do each
// step; "--screenshots DIR" saves before.png, restyled.png and restored.png there and quits.
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <fstream>

#include "chart/Automation.h"
#include "chart/ChartWidget.h"
#include "layoutor/PropSettings.h"
#include "ui/QtDialogs.h"

namespace {

using PH_PropSettings::TChartSettings;

// The doubled backslashes write \r\n as plain characters, which keeps the two-line caption on one
// line of the file; the single \n ends that line.
const char* const kSettings =
    "[ChartAxisLeftGridPen]\n"
    "Visible=0\n"
    "Visible_doModify=1\n"
    "[ChartHeader]\n"
    "Caption=C 1s\\r\\nRestyled from its settings file\\r\\n\n"
    "Caption_doModify=1\n";

// Three carbon states on a sloping background.
double counts(double energy) {
  // A bell curve that reaches its height at the centre and falls to 1/e of it 0.8 away. At 284.8
  // the background is 1500 + 4.8 * 40 = 1692, the peak adds 6000 and its neighbour at 286.3 about
  // 54.
  auto peak = [&](double centre, double height) { return height * std::exp(-std::pow((energy - centre) / 0.8, 2)); };
  return 1500 + (energy - 280) * 40 + peak(284.8, 6000) + peak(286.3, 1800) + peak(288.6, 900);
}

class DemoWindow : public QMainWindow {
 public:
  DemoWindow() {
    setWindowTitle("Chart settings");
    setCentralWidget(widget_);
    chart::Chart& c = widget_->chart();
    c.header.change([](chart::Titles& t) { t.text = {"C 1s"}; });
    c.legend.change([](chart::Legend& l) { l.visible = false; });
    c.aspect.change([](chart::Aspect& a) { a.view3D = false; });
    c.bottomAxis().settings.change([](chart::AxisSettings& s) {
      s.inverted = true;
      s.title.caption = "BINDING ENERGY - EV";
    });
    chart::Series& series = c.addSeries(chart::scFastLine);
    // 601 points from 280 to 292. Each energy is computed from the index, so rounding errors do
    // not add up.
    for (int i = 0; i <= 600; ++i) series.addXY(280 + i * 0.02, counts(280 + i * 0.02));

    settingsFile_ = QDir(folder_.path()).filePath("PlotwisePrintHook.ini").toStdString();
    // The temporary stream closes at the end of the statement, so the file is complete before
    // restyle() loads it.
    std::ofstream(settingsFile_) << kSettings;
    automation_ = chart::chartAutomation(widget_->sharedChart());
    // Has to follow the styling above and precede the first restyle, since this is the state that
    // restore() brings back.
    restore_.CaptureFrom(automation_.get(), true);
    // The captions are restored too, so closing gives the chart back its titles.
    for (const char* caption : {"Header.Caption", "Footer.Caption"}) {
      PH_PropSettings::QProp<com::Variant> value;
      restore_.GetProperty(caption, value);
      // Puts the captured text back unchanged and sets only the flag beside it.
      restore_.SetProperty(caption, {value.prop, true});
    }
    QToolBar* tools = addToolBar("Settings");
    tools->addAction("Restyle", [this] { restyle(); });
    tools->addAction("Restore", [this] { restore(); });
  }

  void restyle() {
    TChartSettings settings;
    // Reads the file afresh on every call.
    settings.LoadFile(settingsFile_);
    settings.ApplyTo(automation_.get());
    widget_->update();
  }
  void restore() {
    restore_.ApplyTo(automation_.get());
    widget_->update();
  }

 private:
  chart::ChartWidget* widget_ = new chart::ChartWidget(this);
  // Removes the folder and the settings file in it when the window is destroyed.
  QTemporaryDir folder_;
  std::string settingsFile_;
  com::ComPtr<ITChart> automation_;
  TChartSettings restore_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::QtDialogs dialogs;
  DemoWindow window;
  window.resize(900, 600);
  window.show();
  const QStringList args = app.arguments();
  const qsizetype shots = args.indexOf("--screenshots");
  if (shots >= 0 && shots + 1 < args.size()) {
    // Runs inside app.exec(), once the window is shown. The locals captured by reference are still
    // alive then, because main has not returned.
    QTimer::singleShot(100, &window, [&] {
      const QDir folder(args[shots + 1]);
      bool saved = window.grab().save(folder.filePath("before.png"));
      window.restyle();
      // The save stands before && so that a failed picture does not keep the next one from being
      // written; a single failure still makes the exit code 1.
      saved = window.grab().save(folder.filePath("restyled.png")) && saved;
      window.restore();
      saved = window.grab().save(folder.filePath("restored.png")) && saved;
      app.exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
