// A composition-like workbook in the worksheet control: live formulas over defined names,
// formats, a protected sheet with its editable columns, embedded controls, a picture and a vector
// picture damaged in its file, whose place says why it is not shown.
// sheetdemo --screenshot file.png [sheet] saves the window showing that sheet and exits.
#include <QApplication>
#include <QBuffer>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolBar>
#include <cmath>

#include "sheet/qt/DesignerDialog.h"
#include "sheet/qt/SheetPrint.h"
#include "sheet/qt/SheetView.h"
#include "ui/QtDialogs.h"
#include "ui/VectorPicture.h"

namespace {

using namespace sheet;

// Draws a curve on a 400 by 220 image and returns its PNG bytes, the form a picture object holds.
// The plot frame spans x 30 to 390 and y 10 to 190, and the image is only encoded after the
// painter has ended.
std::string chartPicture() {
  QImage image(400, 220, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(30, 10, 360, 180);
  QPainterPath spectrum;
  for (int x = 0; x <= 360; ++x) {
    double e = x / 360.0;
    // A rising line plus two Gaussian peaks, in pixels above the base at y 185. At x 108, e is 0.3
    // and the height is 6 + 120 = 126, so the point lands at (138, 59).
    double y = 20 * e + 120 * std::exp(-std::pow((e - 0.3) / 0.03, 2)) + 70 * std::exp(-std::pow((e - 0.7) / 0.05, 2));
    QPointF point(30 + x, 185 - y);
    if (x == 0)
      spectrum.moveTo(point);
    else
      spectrum.lineTo(point);
  }
  p.setPen(QPen(QColor(0, 0, 160), 2));
  p.drawPath(spectrum);
  p.setPen(Qt::black);
  p.drawText(QRect(30, 192, 360, 24), Qt::AlignCenter, "Binding energy (eV)");
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

void fillAreas(Book& book) {
  struct Area {
    const char* line;
    double be, area, cross;
    bool included;
  } areas[] = {{"C 1s", 284.6, 12000, 1.0, true},
               {"O 1s", 531.2, 30500, 2.93, true},
               {"N 1s", 399.8, 2100, 1.8, true},
               {"Si 2p", 99.3, 800, 0.817, false}};
  const char* headings[] = {"Key",      "Incl",  "XPSLine",  "",      "Shift", "ChemShift", "CorrBe", "Area",
                            "NormArea", "Fwhm",  "",         "",      "Sens",  "Group%",    "Atom%",  "SrcEnergy",
                            "DBe",      "Dwell", "DetWidth", "Scans", "Exp",   "AccumTime"};
  // Column 26 (Z) becomes the last one. It holds the factor that the formulas in column M read and
  // gets no heading, as the headings stop at column 22.
  book.setMaxCol(26);
  for (int col = 1; col <= 22; ++col) book.setTextRC(1, col, headings[col - 1]);
  for (int i = 0; i < 4; ++i) {
    int r = i + 2;
    std::string n = std::to_string(r);
    const Area& a = areas[i];
    book.setNumberRC(r, 1, r);
    book.setTextRC(r, 2, a.included ? "Y" : "N");
    book.setTextRC(r, 3, a.line);
    book.setNumberRC(r, 5, 0.2);
    book.setNumberRC(r, 7, a.be + 0.2);
    book.setNumberRC(r, 8, a.area);
    // A line marked N gets no formulas in I, M and O, so it adds nothing to NormAreas and the
    // Atom% values of the others total 100. Its area still counts in Group%, which sums all of
    // column H.
    if (a.included) {
      // Division is left-associative, so this is (H/M)/V. For C 1s, M is about 0.9999, and 12000 /
      // 0.9999 / 0.2 gives about 60006.
      book.setFormulaRC(r, 9, "H" + n + "/M" + n + "/V" + n);
      book.setFormulaRC(r, 13, "Z" + n + "*((P" + n + "-G" + n + ")/(P" + n + "- 284.6))^U" + n);
      book.setFormulaRC(r, 15, "100*I" + n + "/SUM(NormAreas)");
    }
    book.setNumberRC(r, 10, 1.2 + 0.1 * i);
    book.setFormulaRC(r, 14, "100*H" + n + "/SUM(Areas)");
    book.setNumberRC(r, 16, 1486.6);
    book.setNumberRC(r, 17, 0.1);
    book.setNumberRC(r, 18, 50);
    book.setNumberRC(r, 19, 2.5);
    book.setNumberRC(r, 20, 4);
    book.setNumberRC(r, 21, 0.6);
    book.setNumberRC(r, 22, 0.2);
    book.setNumberRC(r, 26, a.cross);
  }
  // The names run from row 1 to the last row. The heading in row 1 does no harm, because SUM
  // totals numbers only.
  book.setDefinedName("Areas", "$H$1:$H$" + std::to_string(book.maxRow()));
  book.setDefinedName("NormAreas", "$I$1:$I$" + std::to_string(book.maxRow()));

  FormatChange header;
  header.font = Font{"Courier", 9, true};
  Border thin{BorderStyle::Thin, 0};
  header.left = header.right = header.top = header.bottom = header.innerVertical = thin;
  // Colours are 0x00BBGGRR, so 0x00FFFF is full green and red, which is yellow.
  header.fill = Fill{1, 0x00FFFF, 0xFFFFFF};
  book.applyFormat({1, 1, 1, 22}, header);
  struct Column {
    int col;
    const char* format;
  } formats[] = {{7, "##########.000"}, {8, "##########"},    {9, "0.00"},          {10, "############.000"},
                 {13, "########.00"},   {14, "########.000"}, {15, "########.000"}, {21, "####.00"}};
  for (const Column& c : formats) {
    FormatChange change;
    change.numberFormat = c.format;
    book.applyFormat({2, c.col, 5, c.col}, change);
  }
  // Cells are locked by default. Only columns B, H and U of the data rows are opened here, so they
  // alone stay editable once the sheet is protected.
  FormatChange unlocked;
  unlocked.locked = false;
  unlocked.fill = Fill{1, 0xCCFFFF, 0xFFFFFF};
  for (int col : {2, 8, 21}) book.applyFormat({2, col, 5, col}, unlocked);
  FormatChange red;
  red.fontColour = 255;
  book.applyFormat({5, 7, 5, 7}, red);
  book.setColHidden(4, true);
  book.setColHidden(11, true);
  book.setColHidden(12, true);
  book.setColWidthTwips(3, 900);
  book.sort({2, 1, 5, 22}, true, {7, -1, -1});
  // Protection comes last, after the cells, formats and sort are in place.
  book.setSheetProtected(true);
}

void fillPanel(Book& book) {
  const char* labels[] = {"Scanned", "Resolution", "Aperture", "Accumulate"};
  for (int i = 0; i < 4; ++i) book.setTextRC(i + 2, 1, labels[i]);
  book.setColWidthTwips(2, 1800);
  // Object coordinates are 0-based fractions: the box starts a fifth into column B, 360 of its
  // 1800 twips, and fills row 2 beside its label.
  int scanned = book.objCreate(ObjectKind::CheckBox, {1.2, 1, 2, 2});
  book.object(scanned).text = "on";
  book.setObjValue(scanned, 1);
  int resolution = book.objCreate(ObjectKind::DropDown, {1, 2, 2, 3});
  book.object(resolution).items = "1;2;3;4;5";
  // The value is a 0-based entry, so 2 selects "3".
  book.setObjValue(resolution, 2);
  int aperture = book.objCreate(ObjectKind::DropDown, {1, 3, 2, 4});
  book.object(aperture).items = "None;One engaged;Both engaged";
  book.setObjValue(aperture, 0);
  int start = book.objCreate(ObjectKind::Button, {1, 4, 2, 5.2});
  book.object(start).text = "Start";
  // Check boxes and drop-downs share this handler, hence the test for a button. The text goes to
  // C5, right of the button. The book is captured by reference and must stay in place while the
  // handler is set.
  book.events().objClick = [&book](const std::string&, int id) {
    if (book.object(id).kind == ObjectKind::Button) book.setTextRC(5, 3, "clicked");
  };
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::QtDialogs dialogs;
  Book book;
  book.setNumSheets(3);
  book.setSheetName(1, "Areas");
  book.setSheetName(2, "Control Panel");
  book.setSheetName(3, "Composition");
  fillAreas(book);
  book.setSheet(2);
  fillPanel(book);
  book.setSheet(3);
  book.setTextRC(1, 2, "Composition of the current spectrum");
  // "Areas" is both a sheet and a defined name; the "!" selects the sheet. The joined number
  // appears as General shows it, not in column O's format.
  book.setFormulaRC(3, 2, "Areas!C2&\": \"&Areas!O2");
  int chart = book.objCreatePicture({1, 4.5, 7, 17}, chartPicture());
  book.object(chart).name = "Chart1";
  QByteArray damaged = ui::recordPicture(QSize(200, 80), [](QPainter& p) { p.drawEllipse(10, 10, 180, 60); });
  // Flipping one bit changes the byte whatever it held, and keeps the length as it was.
  damaged[damaged.size() - 3] = static_cast<char>(damaged[damaged.size() - 3] ^ 0x40);
  book.objCreatePicture({8, 4.5, 11, 9}, damaged.toStdString());
  book.printSettings().header = "&A";
  book.printSettings().footer = "Page &P";
  book.setSheet(1);
  book.setActiveCell(2, 8);

  QMainWindow window;
  window.setWindowTitle("sheetdemo");
  // The window takes ownership of the view. It is declared after the book, so the view is
  // destroyed before the book it refers to.
  auto* view = new SheetView(book);
  window.setCentralWidget(view);
  QToolBar* tools = window.addToolBar("Workbook");
  tools->addAction("Designer...", [&book] { launchDesigner(book); });
  tools->addAction("Print Preview", [&book] {
    SheetPrintPreview preview(book, "Print Preview");
    ui::showModal(preview);
  });
  window.resize(1100, 520);
  window.show();

  if (argc >= 3 && QString(argv[1]) == "--screenshot") {
    QString file = argv[2];
    if (argc == 4) book.setSheet(QString(argv[3]).toInt());
    // The timer fires inside app.exec(), leaving the window 300 ms to be laid out and painted. The
    // file name is captured by value because the local is gone by then.
    QTimer::singleShot(300, [&window, &app, file] {
      window.grab().save(file);
      app.quit();
    });
  }
  return app.exec();
}
