#include <QFile>

#include "uitesting/UiTest.h"
#include "testing/TempMachineRoot.h"
#include "ui/Printing.h"

namespace ui {
namespace {

class PrintingTest : public testing::UiTest {
 protected:
  // A4 at 600 dpi across and 300 dpi down.
  RecordingPrintDevice device{QSizeF(210, 297), 600, 300};
  PrintJob job{device};
};

TEST_F(PrintingTest, TwipsReachTheDeviceThroughEachAxisResolution) {
  job.begin("Quick Print");
  job.drawPicture(QImage(10, 10, QImage::Format_RGB32), QRectF(1440, 1440, 2880, 1440));
  job.newPage();
  job.drawText(QPointF(720, 0), "Au 4f", QFont("Courier", 10));
  job.end();

  const auto& records = device.records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].kind, "begin");
  EXPECT_EQ(records[0].text, "Quick Print");
  EXPECT_EQ(records[1].kind, "picture");
  EXPECT_EQ(records[1].rect, QRectF(600, 300, 1200, 300));
  EXPECT_EQ(records[2].kind, "page");
  EXPECT_EQ(records[3].kind, "text");
  EXPECT_EQ(records[3].text, "Au 4f");
  EXPECT_DOUBLE_EQ(records[3].rect.left(), 300);
  EXPECT_NEAR(records[3].rect.top(), 0, 1);
  EXPECT_EQ(records[4].kind, "end");
}

TEST_F(PrintingTest, ResolutionPaperAndPrintableAreaArePerAxis) {
  EXPECT_EQ(job.resolutionX(), 600);
  EXPECT_EQ(job.resolutionY(), 300);
  EXPECT_EQ(job.paperMm(), QSizeF(210, 297));
  const QRectF area = job.printableArea();
  EXPECT_NEAR(area.width(), 210 / 25.4 * 1440, 1e-6);
  EXPECT_NEAR(area.height(), 297 / 25.4 * 1440, 1e-6);
}

TEST_F(PrintingTest, TextExtentIsInTwipsOnEitherAxis) {
  const QFont font("Courier", 12);
  const QSizeF one = job.textExtent("W", font);
  const QSizeF two = job.textExtent("WW", font);
  EXPECT_GT(one.width(), 0);
  EXPECT_NEAR(two.width(), 2 * one.width(), 1);
  // 12 points are 240 twips; the line height is a little more.
  EXPECT_GE(one.height(), 240);
  EXPECT_LT(one.height(), 400);
}

TEST_F(PrintingTest, AbortIsRecordedAndEndsTheJob) {
  job.begin("Report");
  job.abort();
  EXPECT_FALSE(job.active());
  EXPECT_EQ(device.records()[1].kind, "abort");
}

TEST_F(PrintingTest, WithoutPrinterTheJobWritesPdf) {
  ::testing::TempMachineRoot root;
  const QString path = QString::fromStdString((root.path() / "chart.pdf").string());
  QPrinter printer;
  pdfWithoutPrinter(printer, path);
  if (printer.outputFormat() != QPrinter::PdfFormat) GTEST_SKIP() << "a printer is set up";
  PrinterDevice device(printer);
  PrintJob pdf(device);
  pdf.begin("Vorn");
  pdf.drawText(QPointF(1440, 1440), "Survey", QFont("Courier", 10));
  pdf.end();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

TEST_F(PrintingTest, PreviewIsAModalFormWithItsTitleThatPrintsThePages) {
  std::vector<QString> printed;
  PrintPreview preview("Vorn Previewer", [&](PrintJob& page) {
    page.drawText(QPointF(1440, 1440), "Survey", QFont("Courier", 10));
    printed.push_back("page");
  });
  bool wasShown = false;
  script.expectForm("vorn previewer", [&](ModalDialog& shown) {
    wasShown = shown.isShown();
    shown.hide();
  });

  showModal(preview);

  EXPECT_TRUE(wasShown);
  EXPECT_FALSE(preview.isShown());
  EXPECT_FALSE(printed.empty());
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
}  // namespace ui
