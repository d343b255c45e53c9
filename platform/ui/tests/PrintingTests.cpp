/*
 * Follows printing from drawing calls in twips to a recording device, a preview and real PDF
 * files. PrintJob converts the coordinates for a device, and the print service decides where a
 * print goes, asking through dialogs that the script answers in order. The tests then compare the
 * records, the requests the script kept, or the files themselves. Tests that count on having no
 * printer skip themselves where one is set up.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QProcess>

#include "uitesting/UiTest.h"
#include "testing/TempMachineRoot.h"
#include "ui/PrintService.h"
#include "ui/Printing.h"

namespace ui {
namespace {

class PrintingTest : public testing::UiTest {
 protected:
  // A4 at 600 dpi across and 300 dpi down.
  RecordingPrintDevice device{QSizeF(210, 297), 600, 300};
  // The job draws on the device, which is therefore declared first and destroyed last.
  PrintJob job{device};
};

TEST_F(PrintingTest, TwipsReachTheDeviceThroughEachAxisResolution) {
  job.begin("Quick Print");
  // There are 1440 twips to an inch, so the left edge of 1440 becomes 600 and the top of 1440
  // becomes 300. The width of 2880 becomes 1200 and the height of 1440 becomes 300. The different
  // resolutions would expose swapped axes.
  job.drawPicture(QImage(10, 10, QImage::Format_RGB32), QRectF(1440, 1440, 2880, 1440));
  job.newPage();
  // Half an inch across, 720 twips, becomes 300 device units.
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
  // The recording device has no margins, so the area is the whole sheet: 210 mm is about 11906
  // twips and 297 mm about 16838.
  EXPECT_NEAR(area.width(), 210 / 25.4 * 1440, 1e-6);
  EXPECT_NEAR(area.height(), 297 / 25.4 * 1440, 1e-6);
}

TEST_F(PrintingTest, TextExtentIsInTwipsOnEitherAxis) {
  const QFont font("Courier", 12);
  const QSizeF one = job.textExtent("W", font);
  // Courier has a fixed pitch, so two letters are twice as wide as one, give or take a twip.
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
  // Record 0 is the begin, so the abort comes directly after it.
  EXPECT_EQ(device.records()[1].kind, "abort");
}

TEST_F(PrintingTest, PreviewIsAModalFormWithItsTitleThatPrintsThePages) {
  std::vector<QString> printed;
  // The preview calls this to draw its pages. The test asks only that it ran, not how often.
  PrintPreview preview("Vorn Previewer", [&](PrintJob& page) {
    page.drawText(QPointF(1440, 1440), "Survey", QFont("Courier", 10));
    printed.push_back("page");
  });
  bool wasShown = false;
  // The preview is expected by its title in lower case. Hiding it ends the modal call, so
  // showModal returns.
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

class PrintServiceTest : public testing::UiTest {
 protected:
  QString pdf(const char* name) const { return QString::fromStdString((root.path() / name).string()); }
  // Gives the first five bytes, which are %PDF- in a PDF file, or nothing when the file cannot be
  // opened.
  static QByteArray start(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
  }
  // Prints one short page, so that the printer's output file exists afterwards.
  static void printOn(QPrinter& printer) {
    PrinterDevice device(printer);
    PrintJob job(device);
    job.begin("Survey");
    job.drawText(QPointF(1440, 1440), "Survey", QFont("Courier", 10));
    job.end();
  }

  ::testing::TempMachineRoot root;
  PrintService service;
};

// Each print to a file asks where, from the last file; a file that is there is replaced only on Yes.
TEST_F(PrintServiceTest, WithoutAPrinterEveryPrintAsksForItsFileFromTheLastOneAndBeforeReplacingIt) {
  // With a printer set up the service would have somewhere else to print, and the questions below
  // would not come.
  if (hasPrinter()) GTEST_SKIP() << "a printer is set up";
  script.expectSaveFile("Print to PDF file", pdf("page.pdf").toStdString());
  std::unique_ptr<QPrinter> printer = service.printer(false, "Layoutor");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer->outputFileName(), pdf("page.pdf"));
  // This writes page.pdf, and the next request for that name then meets an existing file.
  printOn(*printer);

  // The answers are used in this order: the existing file is chosen, replacing it is refused, and
  // the second question for a file gets another name.
  script.expectSaveFile("Print to PDF file", pdf("page.pdf").toStdString())
      .expectMsgBox("already exists", vbNo)
      .expectSaveFile("Print to PDF file", pdf("second.pdf").toStdString());
  printer = service.printer(false, "Layoutor");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->outputFileName(), pdf("second.pdf")) << "No asks again";

  // The file exists from the first print, so choosing it again brings the question, and Yes keeps
  // the name.
  script.expectSaveFile("Print to PDF file", pdf("page.pdf").toStdString()).expectMsgBox("already exists", vbYes);
  printer = service.printer(false, "Layoutor");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->outputFileName(), pdf("page.pdf"));
  EXPECT_EQ(script.pending(), 0u);

  const auto& asked = script.fileRequests();
  // One question for the first print, two for the second because of the No, and one for the third.
  ASSERT_EQ(asked.size(), 4u) << "every print asks";
  EXPECT_EQ(asked[0].fileName, "Layoutor.pdf");
  EXPECT_EQ(asked[1].initialFolder, root.path().string()) << "the last place";
  EXPECT_EQ(asked[1].fileName, "page.pdf");
  // The suggestion follows the last name given, although nothing was printed to second.pdf.
  EXPECT_EQ(asked[3].fileName, "second.pdf");
}

TEST_F(PrintServiceTest, ACancelledQuestionPrintsNothing) {
  if (hasPrinter()) GTEST_SKIP() << "a printer is set up";
  // An empty answer stands for Cancel: the caller gets no printer, and no choice is stored.
  script.expectSaveFile("Print to PDF file", std::nullopt);
  EXPECT_EQ(service.printer(false, "Layoutor"), nullptr);
  EXPECT_FALSE(service.chosen());
}

TEST_F(PrintServiceTest, TheDialogsChoiceIsKeptForThePrintsAfterItAndCancelKeepsTheEarlierOne) {
  // A target holds a printer name and a file, and here only the file is set.
  script.expectPrinterSetup(PrintTarget{{}, pdf("chosen.pdf").toStdString()});
  std::unique_ptr<QPrinter> printer = service.printer(true, "Layoutor");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->outputFileName(), pdf("chosen.pdf"));
  printOn(*printer);
  EXPECT_EQ(start(pdf("chosen.pdf")), "%PDF-");

  // Cancel returns no printer but leaves chosen.pdf as the target, which the next print shows.
  script.expectPrinterSetup(std::nullopt);
  EXPECT_EQ(service.printer(true, "Layoutor"), nullptr) << "Cancel prints nothing";
  // The next print to the chosen file asks again, there.
  script.expectSaveFile("Print to PDF file", pdf("chosen.pdf").toStdString()).expectMsgBox("already exists", vbYes);
  printer = service.printer(false, "Layoutor");
  EXPECT_EQ(printer->outputFileName(), pdf("chosen.pdf"));
  ASSERT_FALSE(script.fileRequests().empty());
  EXPECT_EQ(script.fileRequests().back().fileName, "chosen.pdf");

  script.expectPrinterSetup(PrintTarget{"Laser", {}});
  // setUp opens the same dialog without printing and stores what was picked.
  EXPECT_TRUE(service.setUp());
  EXPECT_EQ(service.chosen(), (PrintTarget{"Laser", {}}));
  // The count is taken first, so that a further question for a file would show as a difference.
  const std::size_t asked = script.fileRequests().size();
  EXPECT_NE(service.printer(false, "Layoutor"), nullptr);
  EXPECT_EQ(script.fileRequests().size(), asked) << "a print to a printer asks for no file";
  EXPECT_EQ(script.pending(), 0u);
}

// A frame drawn round the printable area lies on the paper inside the page set-up's margins.
TEST_F(PrintServiceTest, AFrameRoundThePrintableAreaKeepsEachMarginOfThePageSetUp) {
  // All four margins differ, so a mix-up of sides would be noticed.
  const QMarginsF margins(20, 15, 25, 30);  // mm: left, top, right, bottom
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf("margins.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(margins, QPageLayout::Millimeter);
  {
    // The block ends the job and destroys the device before another program reads the file.
    PrinterDevice device(printer);
    PrintJob job(device);
    job.begin("Margins");
    const QRectF area = job.printableArea();
    // The source size equals the area, so the painter works in twips with its origin at the area's
    // corner.
    job.drawScaled(area, area.size(), [&](QPainter& painter) {
      // A pen of width 0 is cosmetic in Qt and stays one device pixel wide under any scaling, so
      // it hardly shifts the measured edge.
      painter.setPen(QPen(Qt::black, 0));
      painter.drawRect(QRectF(QPointF(0, 0), area.size()));
    });
    job.end();
  }
  constexpr int kDpi = 100;
  QProcess raster;
  // With singlefile, pdftoppm adds only the extension to the given name and no page number, which
  // gives margins.png.
  raster.start("pdftoppm", {"-r", QString::number(kDpi), "-png", "-singlefile", pdf("margins.pdf"), pdf("margins")});
  ASSERT_TRUE(raster.waitForFinished(60000)) << "pdftoppm (poppler-utils) reads the page";
  const QImage page(pdf("margins.png"));
  ASSERT_FALSE(page.isNull());
  // Starts null and grows to the bounding box of all dark pixels, so its edges are those of the
  // frame.
  QRect inked;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 128) inked |= QRect(x, y, 1, 1);
  ASSERT_TRUE(inked.isValid()) << "the frame is printed";
  // A pixel is 0.254 mm, so the tolerance of 1 mm is about four pixels. The left margin of 20 mm
  // lies near pixel 79.
  const double mmPerPixel = 25.4 / kDpi;
  EXPECT_NEAR(inked.left() * mmPerPixel, margins.left(), 1.0);
  EXPECT_NEAR(inked.top() * mmPerPixel, margins.top(), 1.0);
  // QRect's right is the last column inside the rectangle, so it is subtracted from the last
  // column of the page, width minus 1. The bottom works the same way.
  EXPECT_NEAR((page.width() - 1 - inked.right()) * mmPerPixel, margins.right(), 1.0);
  EXPECT_NEAR((page.height() - 1 - inked.bottom()) * mmPerPixel, margins.bottom(), 1.0);
}

TEST_F(PrintServiceTest, ThePreviewsPrintButtonPrintsWhereTheServiceSendsIt) {
  // The preview prints through the shared printService(), not the fixture's own service, so the
  // target is set there. The first print to a file just chosen asks nothing.
  printService().choose({{}, pdf("preview.pdf").toStdString()});
  PrintPreview preview("Vorn Previewer",
                       [](PrintJob& page) { page.drawText(QPointF(1440, 1440), "Survey", QFont("Courier", 10)); });
  script.expectForm("vorn previewer", [](ModalDialog& shown) {
    // ModalDialog gives the test no way to the Qt dialog inside, so it is looked up among the
    // visible top-level windows and its Print action is triggered.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(window); dialog && dialog->isVisible())
        for (QAction* action : dialog->findChildren<QAction*>())
          if (action->text() == "Print") action->trigger();
    EXPECT_FALSE(shown.isShown()) << "printing closes the preview";
  });

  showModal(preview);

  EXPECT_EQ(start(pdf("preview.pdf")), "%PDF-");
  EXPECT_EQ(script.pending(), 0u);
}

// The preview's printer button, pressed in two previews after a print to a file: each asks for
// the file, and the earlier page is replaced only on Yes.
TEST_F(PrintServiceTest, ThePreviewsPrintButtonAsksForTheFileEachTime) {
  printService().choose({{}, pdf("first.pdf").toStdString()});
  // The answers after the preview's are those the print asks for.
  const auto printFromPreview = [&](const char* text, const std::function<void()>& answers) {
    PrintPreview preview("Vorn Previewer",
                         [text](PrintJob& page) { page.drawText(QPointF(1440, 1440), text, QFont("Courier", 10)); });
    // After a successful print the preview has closed and the second search finds nothing. After a
    // cancelled one, reject closes it, as showModal would otherwise not return.
    script.expectForm("vorn previewer", [](ModalDialog&) {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(window); dialog && dialog->isVisible())
          for (QAction* action : dialog->findChildren<QAction*>())
            if (action->text() == "Print") action->trigger();
      // A cancelled print leaves the preview open.
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    });
    // Queued after the form, because the questions come while the preview is open and the script
    // is answered in order.
    answers();
    showModal(preview);
  };
  printFromPreview("Survey", [] {});
  ASSERT_EQ(start(pdf("first.pdf")), "%PDF-");
  const auto firstPage = [&] {
    QFile file(pdf("first.pdf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  // The bytes are kept to tell later whether the file was rewritten.
  const QByteArray first = firstPage();

  // The No leads to a second question, whose Cancel ends the print with the file untouched.
  printFromPreview("Carbon", [&] {
    script.expectSaveFile("Print to PDF file", pdf("first.pdf").toStdString())
        .expectMsgBox("already exists", vbNo)
        .expectSaveFile("Print to PDF file", std::nullopt);
  });
  EXPECT_EQ(firstPage(), first) << "not replaced on No";

  // The text differs from the first print, so a replaced file has other bytes.
  printFromPreview("Oxygen", [&] {
    script.expectSaveFile("Print to PDF file", pdf("first.pdf").toStdString()).expectMsgBox("already exists", vbYes);
  });
  EXPECT_NE(firstPage(), first) << "replaced on Yes";
  EXPECT_EQ(script.pending(), 0u);
  // The first print asked nothing, the refused one asked twice and the accepted one once.
  EXPECT_EQ(script.fileRequests().size(), 3u);
}

}  // namespace
}  // namespace ui
