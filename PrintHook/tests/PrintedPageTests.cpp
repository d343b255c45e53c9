// The designer's page printed to PDF files, read back with poppler's pdftotext and through the
// files' own content streams.
#include <QAction>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <set>

#include "fs/MachineRoot.h"
#include "HookFixture.h"
#include "layoutortesting/C1sChart.h"
#include "ui/PrintService.h"

namespace layoutor {
namespace {

constexpr const char* kProject = "Steel passivation";
constexpr const char* kExperiment = "C 1s high resolution";

// The words of the file's text as pdftotext reads it.
QStringList pdfWords(const std::filesystem::path& pdf) {
  // The "-" makes pdftotext write to standard output, which is read below instead of a text file.
  QProcess reader;
  reader.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
  // This fails when the program cannot be started as well as when it takes more than 60 seconds.
  EXPECT_TRUE(reader.waitForFinished(60000)) << "pdftotext (poppler-utils) reads " << pdf;
  // Splitting at runs of white space drops the padding that -layout puts in, so callers can join
  // the words with single blanks and search for a whole phrase.
  return QString::fromUtf8(reader.readAllStandardOutput()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

struct PdfContent {
  int pathOperators = 0;  // moves, lines, curves and rectangles of the content streams
  QRectF pathPoints;      // where their points lie, in the stream's units
  std::vector<QSize> images;
};

// Every stream of the file inflated; its path operators counted and the sizes of its images.
PdfContent contentOf(const std::filesystem::path& pdf) {
  QFile file(QString::fromStdString(pdf.string()));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  PdfContent content;
  const QRegularExpression image(R"(/Subtype\s*/Image)");
  const QRegularExpression width(R"(/Width\s+(\d+))"), height(R"(/Height\s+(\d+))");
  // Latin-1 turns each byte into exactly one character, so the binary parts of the file cannot
  // upset the decoding or shift positions.
  const QString text = QString::fromLatin1(bytes);
  for (auto match = image.globalMatch(text); match.hasNext();) {
    // Width and height are looked for in the 400 characters from the match on; one that is not
    // found there counts as 0.
    const QString dictionary = text.mid(match.next().capturedStart(), 400);
    content.images.emplace_back(width.match(dictionary).captured(1).toInt(),
                                height.match(dictionary).captured(1).toInt());
  }
  // A match needs a whole line of numbers ending in an operator. Only the first two numbers are
  // kept: "10 20 30 40 re" gives the point (10, 20), the rectangle's corner, and a curve gives its
  // first control point.
  const QRegularExpression path(R"(^(-?[\d.]+) (-?[\d.]+) (?:[-\d. ]+ )?(m|l|c|re)$)",
                                QRegularExpression::MultilineOption);
  for (qsizetype at = bytes.indexOf("stream\n"); at >= 0; at = bytes.indexOf("stream\n", at + 1)) {
    const qsizetype start = at + 7, end = bytes.indexOf("endstream", start);
    if (end < 0) break;
    const qsizetype dictionary = bytes.lastIndexOf("<<", at);
    if (!bytes.mid(dictionary, at - dictionary).contains("/FlateDecode")) continue;
    // The length 4 has to be passed with the prefix, because its first byte is zero and a
    // QByteArray made without a length would end there and be empty.
    QByteArray packed = bytes.mid(start, end - start);
    // qUncompress takes the zlib data behind its expected size.
    packed.prepend(QByteArray("\x00\x10\x00\x00", 4));
    // Data that cannot be inflated gives an empty text, which adds no operators.
    const QString stream = QString::fromLatin1(qUncompress(packed));
    for (auto match = path.globalMatch(stream); match.hasNext();) {
      const auto found = match.next();
      ++content.pathOperators;
      const QPointF point(found.captured(1).toDouble(), found.captured(2).toDouble());
      // QRectF's union ignores a rectangle whose width and height are both zero, so a bare point
      // would be lost; the tiny size prevents that. For the same reason the first point replaces
      // the initial empty rectangle, and the origin is not drawn into the bounds.
      content.pathPoints |= QRectF(point, QSizeF(1e-9, 1e-9));
    }
    at = end;
  }
  return content;
}

std::vector<std::filesystem::path> pdfFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  // The iterator promises no order, so a caller that expects several files must compare them as a
  // set.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".pdf") found.push_back(entry.path());
  return found;
}

// Prints go through the hook as a client would start them: a test first registers what to do in
// the designer, then runHook opens it. Each test reads the PDF only after runHook has returned.
class PrintedPage : public test::HookFixture {
 protected:
  PrintedPage() : HookFixture(testing::c1sChart(), 3) {
    // These two answers have to reach the printed header, where the tests look for them as words.
    viewer->answer("project", kProject);
    viewer->answer("ExperimentName", kExperiment);
  }
  // Runs the print hook by name.
  void runHook() {
    auto hook = com::createObject<IDispatch>(kPrintHookProgId);
    com::callMethod(hook.get(), "Run", {com::Variant(viewerRef.get()), com::Variant(comptblRef.get())});
    // An answer still pending means that a dialog the test had scripted did not come up.
    EXPECT_EQ(script.pending(), 0u);
  }
  // The page printed with "Print" to a PDF file of that resolution.
  std::filesystem::path printAt(int dpi, const std::function<void(TForm1&)>& before = {}) {
    // The resolution is part of the name, so printing at 300 and at 600 in one test leaves two
    // files, page300.pdf and page600.pdf.
    const std::filesystem::path pdf = root.path() / ("page" + std::to_string(dpi) + ".pdf");
    // The lambda runs while runHook is at work below. It may capture the locals by reference
    // because printAt does not return before that.
    expectDesigner([&](TForm1& form) {
      // Changes to the form must come ahead of the trigger to show on the page.
      if (before) before(form);
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf.string()));
      printer.setResolution(dpi);
      ui::PrinterDevice device(printer);
      form.setPrintDevice(&device);
      form.PrintSheet->trigger();
      // The device is a local of this lambda, so the form has to let go of its pointer before the
      // lambda ends.
      form.setPrintDevice(nullptr);
    });
    runHook();
    return pdf;
  }
};

TEST_F(PrintedPage, HoldsTheHeaderAndTheAxisTitleAsTextAndTheCurveAsPathsAtEitherResolution) {
  PdfContent first;
  for (int dpi : {300, 600}) {
    const std::filesystem::path pdf = printAt(dpi);
    const QString words = pdfWords(pdf).join(' ');
    EXPECT_TRUE(words.contains(kProject)) << dpi << ": " << words.toStdString();
    EXPECT_TRUE(words.contains(kExperiment)) << dpi;
    EXPECT_TRUE(words.contains(testing::kC1sAxisTitle)) << dpi;
    EXPECT_TRUE(words.contains("COMPOSITION TABLE")) << dpi;
    const PdfContent content = contentOf(pdf);
    // The curve alone has a line to each of its 281 points.
    EXPECT_GT(content.pathOperators, 281) << dpi;
    // Small images of up to 1024 pixels are allowed; a larger one would suggest that part of the
    // page was printed as a bitmap.
    for (QSize image : content.images) EXPECT_LE(image.width() * image.height(), 32 * 32) << dpi;
    // The 300 dpi page is the reference that the 600 dpi page is measured against in the next
    // pass.
    if (dpi == 300) {
      first = content;
      continue;
    }
    EXPECT_EQ(content.pathOperators, first.pathOperators) << "the same paths";
    // Points are in device pixels, so doubling the resolution must double the extent; the
    // tolerance accepts ratios from 1.99 to 2.01.
    EXPECT_NEAR(content.pathPoints.width() / first.pathPoints.width(), 2.0, 0.01) << "in twice as many pixels";
    EXPECT_NEAR(content.pathPoints.height() / first.pathPoints.height(), 2.0, 0.01);
  }
}

TEST_F(PrintedPage, HasNoHeadingsUnlessItsPrintSettingsAskForThem) {
  // Only whole words equal to one of these count, so an "A" within a longer word is no heading.
  const std::set<QString> headings{"A", "B", "1", "2"};
  const auto headingsIn = [&](const std::filesystem::path& pdf) {
    std::set<QString> found;
    for (const QString& word : pdfWords(pdf))
      if (headings.contains(word)) found.insert(word);
    return found;
  };
  EXPECT_EQ(headingsIn(printAt(300)), std::set<QString>{});
  // Comparing with the full set demands both the column letters and the row numbers, not just one
  // of them.
  EXPECT_EQ(headingsIn(printAt(600, [](TForm1& form) { form.Wkbk1Book.printSettings().headings = true; })), headings);
}

// Two prints: both ask where, the second from the first's file, which it replaces only when told.
TEST_F(PrintedPage, EveryPrintOnAMachineWithoutPrinterAsksWhereThePdfGoesAndReplacesNothingUnasked) {
  if (ui::hasPrinter()) GTEST_SKIP() << "a printer is set up";
  // The chosen target is kept for the whole process, so an earlier test can have set it; an empty
  // pdfFile there stands for a printer, and then no file would be asked for.
  if (ui::printService().chosen() && ui::printService().chosen()->pdfFile.empty())
    GTEST_SKIP() << "an earlier print of this process chose a printer";
  const std::filesystem::path pdf = root.path() / "chosen" / "Layoutor page.pdf";
  const std::filesystem::path second = root.path() / "chosen" / "second page.pdf";
  std::filesystem::create_directories(pdf.parent_path());
  expectDesigner([](TForm1& form) {
    form.PrintSheet->trigger();
    form.PrintSheet->trigger();
  });
  // The first answer belongs to the first print. The second print is offered the same file, is
  // told No when asked about replacing it, and must then ask again, which the last answer meets
  // with another name.
  script.expectSaveFile("Print to PDF file", pdf.string())
      .expectSaveFile("Print to PDF file", pdf.string())
      .expectMsgBox("already exists", ui::vbNo)
      .expectSaveFile("Print to PDF file", second.string());
  runHook();
  EXPECT_EQ(script.pending(), 0u);
  const std::vector<std::filesystem::path> written = pdfFilesUnder(root.path());
  EXPECT_EQ(std::set(written.begin(), written.end()), (std::set<std::filesystem::path>{pdf, second}));
  EXPECT_TRUE(pdfWords(pdf).join(' ').contains(kProject));
  // One request comes from the first print and two from the second, so index 1 is the second
  // print's opening request.
  ASSERT_EQ(script.fileRequests().size(), 3u);
  EXPECT_EQ(script.fileRequests()[1].initialFolder, pdf.parent_path().string()) << "the last place";
  EXPECT_EQ(script.fileRequests()[1].fileName, pdf.filename().string());
}

TEST_F(PrintedPage, PrintWithTheDialogAnsweredWithAFileWritesThatFileAndNothingInTheProgramFolder) {
  const std::filesystem::path pdf = root.path() / "chosen" / "page.pdf";
  std::filesystem::create_directories(pdf.parent_path());
  expectDesigner([](TForm1& form) { form.ActPrintDlg->trigger(); });
  // The target's first member stays empty and the second names the file, which selects printing to
  // PDF.
  script.expectPrinterSetup(ui::PrintTarget{{}, pdf.string()});
  runHook();
  EXPECT_EQ(pdfFilesUnder(root.path()), std::vector<std::filesystem::path>{pdf});
  EXPECT_TRUE(pdfFilesUnder(fs::programFolder()).empty());
  EXPECT_TRUE(pdfWords(pdf).join(' ').contains(kExperiment));
}

}  // namespace
}  // namespace layoutor
