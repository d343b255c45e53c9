// Fifty spectra on an inverted binding-energy axis with a tracker, an annotation with its
// leader and upright label, an arrow, and zooming by dragging a rectangle (down and right
// zooms, up and left undoes).
// "--band" shows a zoom rectangle being dragged; "--screenshot file.png" saves the window and quits;
// "--pdf file.pdf" prints the chart into a PDF file and quits; "--range low high" sets the counts
// axis to those limits (a range tiny beside its values, 1e17 1.000000000000001e17, draws too).
#include <QApplication>
#include <QMainWindow>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cmath>

#include "chart/Automation.h"
#include "chart/ChartEditor.h"
#include "chart/ChartWidget.h"
#include "chart/Outputs.h"
#include "ui/QtDialogs.h"

namespace {

using namespace chart;

constexpr int kSpectra = 50;
constexpr int kPoints = 10000;

// A survey spectrum: three peaks on a rising background, with a little ripple for noise.
double counts(int spectrum, double energy) {
  auto peak = [&](double centre, double height, double width) {
    return height * std::exp(-std::pow((energy - centre) / width, 2));
  };
  const double scale = 1 + spectrum * 0.04;
  return scale * (2000 + energy * 3 + peak(284.8, 9000, 2.5) + peak(531, 14000, 3) + peak(84, 6000, 1.5)) +
         std::sin(energy * 7.3 + spectrum) * 60 + spectrum * 400;
}

class DemoWindow : public QMainWindow {
 public:
  DemoWindow() {
    setWindowTitle("Tarnex chart");
    setCentralWidget(widget_);
    Chart& c = widget_->chart();
    c.aspect.change([](Aspect& a) { a.view3D = false; });
    c.legend.change([](Legend& l) { l.visible = false; });
    c.backWall.change([](Wall& w) { w.transparent = true; });
    c.header.change([](Titles& t) { t.text = {"Survey, 50 depth cycles"}; });
    c.bottomAxis().settings.change([](AxisSettings& s) {
      s.inverted = true;
      s.title.caption = "BINDING ENERGY - EV";
    });
    c.leftAxis().settings.change([](AxisSettings& s) { s.title.caption = "COUNTS"; });
    for (int k = 0; k < kSpectra; ++k) {
      Series& s = c.addSeries(chart::scFastLine);
      s.style.change([&](SeriesStyle& st) { st.name = std::to_string(k); });
      for (int i = 0; i < kPoints; ++i) {
        const double energy = i * 0.1;
        s.addXY(energy, counts(k, energy));
      }
    }
    c.afterDraw.add([this](ChartCanvas& canvas) { annotate(canvas); });
    c.afterDraw.add([this](ChartCanvas& canvas) { track(canvas); });
    c.mouseMoveEvent.add([&c](int, int, int) { c.repaint(); });
    c.axisLabel.add([](int axis, int, int, std::string& text) {
      if (axis == atLeft) text = shortCountLabel(text);
    });
    addToolBar(makeTools());
  }

  void setCountRange(double low, double high) { widget_->chart().leftAxis().setMinMax(low, high); }

  void printPdf(const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ui::PrinterDevice device(printer);
    ui::PrintJob job(device);
    job.begin("Tarnex chart");
    printChart(widget_->chart(), job, widget_->size(), {clWhite});
    job.end();
  }

  void showBand() {
    Chart& c = widget_->chart();
    const RectF& r = c.chartRect();
    c.mouseDown(mbLeft, 0, {r.left + r.width() * 0.55, r.top + 30});
    c.mouseMove(0, {r.left + r.width() * 0.8, r.top + r.height() * 0.6});
  }

 private:
  QToolBar* makeTools() {
    auto* tools = new QToolBar;
    Chart& c = widget_->chart();
    tools->addAction("Undo zoom", [&c] { c.undoZoom(); });
    tools->addAction("Copy", [this, &c] { copyChart(c, widget_->size(), DrawOptions{clWhite}); });
    tools->addAction("Print preview", [this, &c] { previewChart(c, "Vorn Previewer", widget_->size(), {clWhite}); });
    tools->addAction("Chart editor", [this] { editChart(chartAutomation(widget_->sharedChart()).get()); });
    return tools;
  }

  // A leader from the C 1s peak to its upright label, and an arrow to the O 1s peak.
  void annotate(ChartCanvas& canvas) {
    Series& s = widget_->chart().series(kSpectra - 1);
    const PointF carbon{s.calcXPos(284.8), s.calcYPos(counts(kSpectra - 1, 284.8))};
    canvas.clipToAxes();
    canvas.setPen(Pen{.colour = clBlack});
    canvas.line(carbon.x, carbon.y - 4, carbon.x + 30, carbon.y - 40);
    ChartFont font;
    font.size = 10;
    font.bold = true;
    canvas.setFont(font);
    canvas.rotateLabel(carbon.x + 24, carbon.y - 44, "C 1s", 90);
    const PointF oxygen{s.calcXPos(531), s.calcYPos(counts(kSpectra - 1, 531))};
    canvas.setBrush(Brush{.colour = 0x0000C0});
    canvas.setPen(Pen{.colour = 0x0000C0, .width = 2});
    canvas.arrow({oxygen.x + 60, oxygen.y + 10}, {oxygen.x + 6, oxygen.y}, 10, 14);
    canvas.textOut(oxygen.x + 64, oxygen.y + 2, "O 1s");
    canvas.unclip();
  }

  // A tick on the first spectrum under the mouse, its energy and counts in the status line.
  void track(ChartCanvas& canvas) {
    Chart& c = widget_->chart();
    const Series& s = c.series(0);
    const double energy = std::round(s.xScreenToValue(c.mousePosition().x) * 10) / 10;
    if (energy < 0 || energy > (kPoints - 1) * 0.1) return;
    const auto index = static_cast<std::size_t>(std::lround(energy * 10));
    const double x = s.calcXPos(s.x(index));
    const double y = s.calcYPos(s.y(index));
    canvas.clipToAxes();
    canvas.setPen(Pen{.colour = clBlack});
    canvas.lineWithZ(x, y - 20, x, y + 20, 14 * s.zOrder() + 8);
    canvas.unclip();
    statusBar()->showMessage(QString("%1 eV, %2 counts").arg(s.x(index), 0, 'f', 1).arg(s.y(index), 0, 'f', 0));
  }

  ChartWidget* widget_ = new ChartWidget;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::QtDialogs dialogs;
  DemoWindow window;
  window.resize(1200, 800);
  window.show();
  const QStringList args = app.arguments();
  if (args.contains("--band")) QTimer::singleShot(20, &window, [&] { window.showBand(); });
  const qsizetype range = args.indexOf("--range");
  if (range >= 0 && range + 2 < args.size())
    window.setCountRange(args[range + 1].toDouble(), args[range + 2].toDouble());
  const qsizetype pdf = args.indexOf("--pdf");
  if (pdf >= 0 && pdf + 1 < args.size()) {
    QTimer::singleShot(100, &window, [&] {
      window.printPdf(args[pdf + 1]);
      app.exit(0);
    });
  }
  const qsizetype shot = args.indexOf("--screenshot");
  if (shot >= 0 && shot + 1 < args.size()) {
    QTimer::singleShot(100, &window, [&] { app.exit(window.grab().save(args[shot + 1]) ? 0 : 1); });
  }
  return app.exec();
}
