/*
 * Drives a chart through its ways out (picture files, automation export, clipboard, printer,
 * preview dialog, a caller's painter) and reads the results back. The fixture builds a flat chart
 * of three 100-point series with one switched off, so tests that count lines expect two. SVG
 * output is judged by counting its long polylines, PNG output by loading it as an image. Prints go
 * either to a recording device, whose records are inspected, or to a PDF that pdftoppm turns into
 * pixels. Files are written below a temporary root held by the fixture.
 */
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QXmlStreamReader>

#include "charttesting/RecordingCanvas.h"
#include "uitesting/UiTest.h"
#include "chart/Automation.h"
#include "chart/Outputs.h"
#include "testing/TempMachineRoot.h"
#include "ui/Clipboard.h"

namespace chart {
namespace {

class OutputTest : public ui::testing::UiTest {
 protected:
  OutputTest() {
    chart.aspect.change([](Aspect& a) { a.view3D = false; });
    for (int k = 0; k < 3; ++k) {
      Series& s = chart.addSeries(scFastLine);
      // The remainder keeps y within 0 to 36 and gives each series its own slope: at i = 20 the
      // three hold 20, 3 and 23.
      for (int i = 0; i < 100; ++i) s.addXY(i, (i * (k + 1)) % 37);
    }
    chart.series(1).style.change([](SeriesStyle& s) { s.active = false; });
  }

  QString path(const char* name) { return QString::fromStdString((root.path() / name).string()); }

  Chart chart;
  ::testing::TempMachineRoot root;
};

// Polylines of more than ten points in an SVG drawing, or -1 when it does not parse.
int pathsIn(const QByteArray& svg) {
  QXmlStreamReader reader(svg);
  int polylines = 0;
  // A parse error also ends the loop, since atEnd() then turns true; hasError() afterwards tells
  // that apart from a normal end. Empty input counts as an error and gives -1.
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"polyline" &&
        reader.attributes().value("points").count(u' ') > 10)
      ++polylines;
  return reader.hasError() ? -1 : polylines;
}

TEST_F(OutputTest, TheSvgParsesAndHoldsOneLinePerActiveSeries) {
  // The name ends in .wmf, yet the content is expected to be SVG, as the parse below requires.
  ASSERT_TRUE(saveChartPicture(chart, path("mychart.wmf"), QSize(600, 400)));
  QFile file(path("mychart.wmf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(pathsIn(file.readAll()), 2);
}

TEST_F(OutputTest, APngFileHoldsThePictureAtItsSize) {
  ASSERT_TRUE(saveChartPicture(chart, path("chart.png"), QSize(320, 200)));
  const QImage image(path("chart.png"));
  EXPECT_EQ(image.size(), QSize(320, 200));
}

// The folder is never created, so opening the target fails. Both extensions are tried because each
// selects a different picture format.
TEST_F(OutputTest, AFileThatCannotBeWrittenIsReported) {
  EXPECT_FALSE(saveChartPicture(chart, path("missing/folder/mychart.wmf"), QSize(100, 100)));
  EXPECT_FALSE(saveChartPicture(chart, path("missing/folder/chart.png"), QSize(100, 100)));
}

TEST_F(OutputTest, ExportSavesAPngByNameWhateverTheExtension) {
  auto shared = std::make_shared<Chart>();
  Series& series = shared->addSeries(scFastLine);
  for (int i = 0; i < 50; ++i) series.addXY(i, i % 7);
  const com::ComPtr<ITChart> face = chartAutomation(shared);
  const com::Variant exporter = com::getProperty(face.get(), "Export");
  com::callMethod(exporter.pdispVal, "SaveToPNG", {path("mychart.wmf").toStdString(), 320, 200});
  // The format is named because the extension does not say PNG.
  QImage picture;
  ASSERT_TRUE(picture.load(path("mychart.wmf"), "PNG"));
  EXPECT_EQ(picture.size(), QSize(320, 200));

  // One case has a writable place but zero width, the other a good width but no folder; both must
  // surface as an automation exception with a description.
  const std::pair<std::string, LONG> failing[] = {{path("none.png").toStdString(), 0},
                                                  {(root.path() / "missing" / "chart.png").string(), 320}};
  for (const auto& [file, width] : failing) {
    try {
      com::callMethod(exporter.pdispVal, "SaveToPNG", {file, width, 200});
      // Reached only when the call returned without throwing.
      ADD_FAILURE() << file;
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
      EXPECT_FALSE(e.description().empty());
    }
  }
}

TEST_F(OutputTest, ExportSavesTheShownChartOnWhiteAsAMetafileLeavingThePanelAlone) {
  auto shared = std::make_shared<Chart>();
  Series& series = shared->addSeries(scFastLine);
  for (int i = 0; i < 50; ++i) series.addXY(i, i % 7);
  shared->panel.change([](Panel& p) { p.colour = 0x00C0FFEE; });
  // SaveToMetafileEnh is given no size, so the chart is drawn once at 420 by 260 first; the
  // viewBox checked below must repeat that size.
  QImage shown(420, 260, QImage::Format_ARGB32);
  {
    QPainter painter(&shown);
    drawChart(*shared, painter, QRectF(0, 0, 420, 260));
  }
  const com::ComPtr<ITChart> face = chartAutomation(shared);
  const com::Variant exporter = com::getProperty(face.get(), "Export");
  com::callMethod(exporter.pdispVal, "SaveToMetafileEnh", {path("mychart.wmf").toStdString()});
  QFile file(path("mychart.wmf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray svg = file.readAll();
  EXPECT_TRUE(svg.contains("viewBox=\"0 0 420 260\"")) << svg.left(400).toStdString();
  EXPECT_TRUE(svg.contains("#ffffff"));
  // Chart colours keep red in the low byte: 0x00C0FFEE is red EE, green FF, blue C0, which SVG
  // would write as #eeffc0.
  EXPECT_FALSE(svg.contains("#eeffc0"));
  // White applies to the export alone; the panel's own colour must survive it.
  EXPECT_EQ(shared->panel->colour, 0x00C0FFEE);
  try {
    com::callMethod(exporter.pdispVal, "SaveToMetafileEnh", {(root.path() / "missing" / "m.wmf").string()});
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), DISP_E_EXCEPTION); }
}

TEST_F(OutputTest, TheClipboardHoldsPngAndSvg) {
  copyChart(chart, QSize(300, 200), DrawOptions{clWhite});
  const QImage image = QImage::fromData(ui::clipboard::picture(ui::clipboard::kPngType), "PNG");
  EXPECT_EQ(image.size(), QSize(300, 200));
  // A pixel near the corner lies on the background, so it shows the white passed in the options
  // and not the panel's colour.
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
  EXPECT_EQ(pathsIn(ui::clipboard::picture(ui::clipboard::kSvgType)), 2);
  EXPECT_EQ(chart.panel->colour, vb::vbButtonFace);
}

// The page holds lines and text in the chart's place, no picture.
TEST_F(OutputTest, APrintOnUnequalResolutionsIsVectorsAndTextKeepingTheAspect) {
  chart.leftAxis().settings.change([](AxisSettings& s) { s.title.caption = "COUNTS"; });
  // A 210 by 297 mm page with 600 dots an inch across and 300 down, so equal lengths differ in
  // device units by direction.
  ui::RecordingPrintDevice device(QSizeF(210, 297), 600, 300);
  ui::PrintJob job(device);
  job.begin("Chart");
  printChart(chart, job, QSize(600, 400));
  job.end();
  QRectF drawn;
  std::vector<QString> texts;
  for (const ui::PrintRecord& r : device.records()) {
    EXPECT_TRUE(r.kind != "picture");
    if (r.kind == "text") texts.push_back(r.text);
    // Gathers the extent of what was drawn; normalized() turns negative widths or heights positive
    // first.
    if (r.kind == "line" || r.kind == "path" || r.kind == "rect") drawn |= r.rect.normalized();
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "COUNTS"), texts.end());
  // Each direction is divided by its own resolution. A chart filling the width is 8.27 inches,
  // about 4961 units, and 5.51 inches high, about 1654 units: a ratio of 3 in units but the wanted
  // 1.5 in inches.
  const double widthInches = drawn.width() / 600;
  const double heightInches = drawn.height() / 300;
  EXPECT_NEAR(widthInches / heightInches, 1.5, 0.02);
  EXPECT_NEAR(widthInches, 210 / 25.4, 0.05);
}

// A printed chart as pdftoppm renders its PDF page at 300 dots an inch.
class PrintedPageTest : public OutputTest {
 protected:
  // One level line in pure blue across the middle of the frame, no grid.
  PrintedPageTest() {
    // The base fixture's constructor has already added its series; they go so that one line
    // remains to measure.
    chart.removeAllSeries();
    for (Axis* axis : {&chart.leftAxis(), &chart.bottomAxis()})
      axis->settings.change([](AxisSettings& s) {
        s.gridPen.visible = false;
        // With the scale fixed at 0 to 10, the points at y = 5 lie at half height and run the full
        // width.
        s.setAutomatic(false);
        s.minimum = 0;
        s.maximum = 10;
      });
    level = &chart.addSeries(scFastLine);
    // Blue is the high byte here, so this is pure blue.
    level->style.change([](SeriesStyle& s) { s.colour = 0xFF0000; });
    level->addXY(0, 5);
    level->addXY(10, 5);
    chart.leftAxis().settings.change([](AxisSettings& s) { s.title.caption = "COUNTS"; });
  }

  void print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("chart.pdf"));
    ui::PrinterDevice device(printer);
    ui::PrintJob job(device);
    job.begin("Chart");
    printChart(chart, job, QSize(600, 400));
    job.end();
  }

  QImage page() {
    // Waits until pdftoppm ends. With -singlefile the output is page.png, without a page number; a
    // failed first run leaves a null image, which the test asserts against.
    QProcess::execute("pdftoppm", {"-r", "300", "-png", "-singlefile", path("chart.pdf"), path("page")});
    return QImage(path("page.png"));
  }

  // Bluish pixels down the middle column of the page.
  static int lineThickness(const QImage& page) {
    int thickness = 0;
    for (int y = 0; y < page.height(); ++y) {
      const QColor c = page.pixelColor(page.width() / 2, y);
      // The thresholds sit at half intensity, so white paper, black text and faint edge pixels do
      // not count.
      if (c.blue() > 128 && c.red() < 128 && c.green() < 128) ++thickness;
    }
    return thickness;
  }

  Series* level = nullptr;
};

TEST_F(PrintedPageTest, PensPrintAQuarterMillimetreAScreenPixelAndTextStaysText) {
  for (int width : {1, 3}) {
    SCOPED_TRACE(width);
    level->style.change([&](SeriesStyle& s) { s.pen.width = width; });
    print();
    const QImage rendered = page();
    ASSERT_FALSE(rendered.isNull()) << "pdftoppm read the page";
    // A screen pixel is 1/96 inch: width 1 gives 3.1 dots at 300 an inch and width 3 gives 9.4,
    // far enough apart for the tolerance of 1.5.
    EXPECT_NEAR(lineThickness(rendered), width * 300.0 / 96, 1.5);
  }
  QFile pdf(path("chart.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_FALSE(bytes.contains("/Subtype /Image")) << "no raster picture";
  // Also matches /FontFile2 and /FontFile3, the keys for other embedded font kinds.
  EXPECT_TRUE(bytes.contains("/FontFile")) << "the text's font is embedded";
}

TEST_F(OutputTest, ThePreviewOpensThroughTheDialogServiceWithItsTitle) {
  // Stays false if the handler never runs, so the final check also proves that the dialog was
  // requested.
  bool shown = false;
  script.expectForm("Vorn Previewer", [&](ui::ModalDialog& dialog) {
    shown = dialog.isShown();
    dialog.hide();
  });
  previewChart(chart, "Vorn Previewer", QSize(400, 300));
  EXPECT_TRUE(shown);
}

TEST_F(OutputTest, DrawingIntoAPainterLaysTheChartOutAtTheTargetSize) {
  QImage image(500, 400, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  chart.panel.change([](Panel& p) { p.colour = 0x00FF00; });
  drawChart(chart, painter, QRectF(100, 50, 300, 200));
  painter.end();
  // The target covers x 100 to 400 and y 50 to 250. The two black samples lie outside it, above
  // left and below right, while (102, 52) is just inside its corner and shows the panel.
  EXPECT_EQ(image.pixelColor(50, 25), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(102, 52), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(450, 300), QColor(Qt::black));
  EXPECT_DOUBLE_EQ(chart.bounds().width(), 300);
}

}  // namespace
}  // namespace chart
