/*
 * Shows a quick print on screen and prints it. Fill gathers the settings, labels, picture and
 * workbook into members; Content bundles them, and PrintPage sends the bundle to a print job
 * through PrintQuickPage. The paper is drawn afresh from that content, not copied from the
 * widgets, which is why the labels are kept in a printed form beside the shown one. PagePrinter
 * keeps a running Y that each section starts from and moves down.
 */
#include "frmQprint.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QSplitter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>

#include "ParameterTexts.h"
#include "QuickPrintTable.h"
#include "sheet/BookFile.h"
#include "ui/PrintService.h"
#include "ui/SlotGuard.h"

namespace analysis {
namespace {

// A twip is 1/1440 inch, so 15 to the pixel means 96 pixels per inch: a picture 400 pixels wide
// prints 6000 twips wide.
constexpr double kTwipsPerPixel = 15;
constexpr const char* kChartFile = "mychart.wmf";
constexpr const char* kBookFile = "__S.xls";

QFont printFont(const char* family, int size, bool bold = false) {
  QFont font(family, size);
  font.setBold(bold);
  return font;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Splits at the first CR LF only: "A\r\nB" gives "A" and "B", "A" alone gives "A" and an empty
// second line, and a further break stays in the second part.
std::pair<std::string, std::string> lines(const std::string& label) {
  const std::size_t split = label.find("\r\n");
  if (split == std::string::npos) return {label, {}};
  return {label.substr(0, split), label.substr(split + 2)};
}

// A file that cannot be opened gives an empty array, which the SVG renderer then reports as
// invalid, so a missing picture is no error.
QByteArray readFile(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PagePrinter {
 public:
  PagePrinter(ui::PrintJob& job) : job_(job), area_(job.printableArea()) {}

  void header(const QPrintSettings& settings) {
    const QFont font = printFont("Arial", 20, true);
    // Sets Y outright instead of adding to it, so the header has to be the first section; without
    // a header the next one starts at 0.
    y_ = 200;
    for (const std::string* text : {&settings.companyName, &settings.infoLine1, &settings.infoLine2}) {
      // An empty text takes no height, so the lines below it move up.
      if (text->empty()) continue;
      const QSizeF extent = job_.textExtent(qs(*text), font);
      job_.drawText({area_.width() / 2 - extent.width() / 2, y_}, qs(*text), font);
      y_ += extent.height();
    }
  }

  void parameters(const std::array<std::string, 7>& labels) {
    const QFont font = printFont("Arial", 8);
    const double top = y_;
    double x = 1200;
    double firstHeight = 0;
    for (const std::string& label : labels) {
      const auto [first, second] = lines(label);
      const QSizeF one = job_.textExtent(qs(first), font);
      const QSizeF two = job_.textExtent(qs(second), font);
      // The first label's line height sets the step for the whole row: at 180 twips, Y moves on by
      // 540, which is two lines and a blank one.
      if (firstHeight == 0) firstHeight = one.height();
      job_.drawText({x, top}, qs(first), font);
      job_.drawText({x, top + one.height()}, qs(second), font);
      // The wider of the two lines sets the column: widths of 900 and 600 put the next column at
      // 1200 + 900 + 200 = 2300.
      x += std::max(one.width(), two.width()) + 200;
    }
    y_ = top + 3 * firstHeight;
  }

  void picture(const QByteArray& svg) {
    QSvgRenderer renderer(svg);
    // Y stays where it was, so the data lines close up to the section above.
    if (!renderer.isValid()) return;
    const QSizeF size = QSizeF(renderer.defaultSize()) * kTwipsPerPixel;
    job_.drawScaled(
        QRectF(QPointF(area_.width() / 2 - size.width() / 2, y_), size), renderer.defaultSize(),
        [&](QPainter& painter) { renderer.render(&painter, QRectF(QPointF(0, 0), renderer.defaultSize())); });
    y_ += size.height() + 40;
  }

  void data(const std::vector<std::string>& rows) {
    const QFont font = printFont("Courier10 BT", 10);
    for (const std::string& row : rows) {
      const QString line = QString(11, ' ') + qs(row);
      const double height = job_.textExtent(line, font).height();
      // With a printable height of 15000 and rows of 200, a row at 14800 still fits and one at
      // 14900 goes on a new page. The test for y_ > 0 keeps a row taller than the page from
      // leaving a blank page before it.
      if (y_ + height > area_.height() && y_ > 0) {
        job_.newPage();
        y_ = 0;
      }
      job_.drawText({0, y_}, line, font);
      y_ += height;
    }
  }

 private:
  ui::PrintJob& job_;
  QRectF area_;
  double y_ = 0;
};

}  // namespace

void PrintQuickPage(ui::PrintJob& job, const QuickPrintContent& content) {
  PagePrinter page(job);
  if (content.settings.companyHeader) page.header(content.settings);
  if (content.settings.spectrumParms && content.hasSpectrum) page.parameters(content.labels);
  if (content.settings.spectrumGraphic) page.picture(content.chartSvg);
  if (content.settings.spectrumData) page.data(content.dataLines);
}

frmQprint::frmQprint() : ui::Form("frmQprint") {
  setWindowTitle("Quick Print");
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));
  setFont(QFont("Arial", 8));
  setFixedSize(760, 900);
  auto* layout = new QHBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* splitter = new QSplitter(Qt::Vertical);
  auto* top = new QWidget(splitter);
  auto* topLayout = new QVBoxLayout(top);
  COHeader = new QTextEdit(top);
  COHeader->setObjectName("COHeader");
  COHeader->setReadOnly(true);
  COHeader->setFrameStyle(QFrame::NoFrame);
  COHeader->setAlignment(Qt::AlignCenter);
  COHeader->setFixedHeight(60);
  topLayout->addWidget(COHeader);
  auto* labels = new QHBoxLayout;
  for (std::size_t i = 0; i < SStatX.size(); ++i) {
    SStatX[i] = new QLabel(top);
    SStatX[i]->setObjectName(QString("SStatX(%1)").arg(i));
    labels->addWidget(SStatX[i]);
  }
  topLayout->addLayout(labels);
  SChart = new QLabel(top);
  SChart->setObjectName("SChart");
  SChart->setAlignment(Qt::AlignCenter);
  topLayout->addWidget(SChart, 1);
  F1Book1 = new sheet::SheetView(book_, splitter);
  F1Book1->setObjectName("F1Book1");
  scroll->setWidget(splitter);
  layout->addWidget(scroll, 1);
  cmdbtn = new QPushButton("&Print", this);
  cmdbtn->setObjectName("cmdbtn");
  layout->addWidget(cmdbtn, 0, Qt::AlignTop);
  connect(cmdbtn, &QPushButton::clicked, this, ui::guarded([this] { PrintPage(); }));
}

// Left to Qt, the view would be deleted by the base class, after the member book_ is gone.
// Deleting it here also takes it off its parent's list, so it is not deleted twice.
frmQprint::~frmQprint() {
  // The view goes before the book it shows.
  delete F1Book1;
}

void frmQprint::Fill(const QPrintSettings& settings, IDispatch* spectrum, const std::filesystem::path& folder,
                     long sheet) {
  settings_ = settings;
  folder_ = folder;
  COHeader->setPlainText(qs(settings.companyName + "\n" + settings.infoLine1 + "\n" + settings.infoLine2));
  // setAlignment works on the selected paragraphs, so all three lines are selected first; moving
  // the cursor afterwards drops the selection.
  COHeader->selectAll();
  COHeader->setAlignment(Qt::AlignCenter);
  COHeader->moveCursor(QTextCursor::Start);
  hasSpectrum_ = spectrum != nullptr;
  const auto shown = QuickPrintLabels(spectrum, false);
  for (std::size_t i = 0; i < SStatX.size(); ++i) SStatX[i]->setText(qs(shown[i]).replace("\r\n", "\n"));
  printedLabels_ = QuickPrintLabels(spectrum, true);
  chartSvg_ = readFile(folder / kChartFile);
  QSvgRenderer renderer(chartSvg_);
  if (renderer.isValid()) {
    QPixmap picture(renderer.defaultSize());
    // A new pixmap has undefined contents, and the picture may not cover all of it.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    renderer.render(&painter);
    SChart->setPixmap(picture);
  } else {
    SChart->clear();
  }
  try {
    sheet::readEx(book_, (folder / kBookFile).string());
    // Sheets count from 1; a number outside the workbook leaves its own current sheet.
    if (sheet >= 1 && sheet <= book_.numSheets()) book_.setSheet(static_cast<int>(sheet));
  } catch (const std::exception&) {
    // No workbook to show: the page keeps the one it had.
  }
  F1Book1->refresh();
}

QuickPrintContent frmQprint::Content() const {
  // The data lines are taken from the workbook at each call, while the other parts are as Fill
  // left them.
  return {settings_, hasSpectrum_, printedLabels_, chartSvg_, QuickPrintLines(book_)};
}

void frmQprint::PrintPage() {
  const std::unique_ptr<QPrinter> printer = ui::printService().printer(false, "Quick Print");
  if (!printer) return;
  // Destroyed in reverse order, the job goes before the device and the device before the printer.
  ui::PrinterDevice device(*printer);
  ui::PrintJob job(device);
  job.begin("Quick Print");
  PrintQuickPage(job, Content());
  job.end();
}

}  // namespace analysis
