// The composition sheet of a composition workbook, and beside it the table text box made from
// it with the composition box's settings. "Preferences..." opens the preferences dialog on a
// settings file of its own, "Make Table" makes the box again. "--screenshots DIR" saves
// preferences.png and compositionbox.png there and quits.
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <cmath>

#include "layoutor/FitTable.h"
#include "layoutor/PrefForm.h"
#include "layoutor/TblTextExtractor.h"
#include "sheet/BookObject.h"
#include "sheet/qt/SheetView.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"
#include "ui/VectorPicture.h"

namespace {

using namespace layoutor;

// Fills sheet 3 of an in-memory workbook with sample peaks and shows it beside a label holding the
// table rendered from that sheet. The preferences dialog and the table share nothing but a
// settings file, which is loaded again for each table, so a change must be flushed before the
// table is made. With a screenshot folder given, two chained timers take the pictures once the
// event loop runs, then end the program.
struct Peak {
  const char* line;
  double be, fwhm, area, crossSection, atomic;
};

const Peak kPeaks[] = {
    {"C 1s", 284.80, 1.21, 182340, 1.000, 61.8},
    {"O 1s", 532.10, 1.45, 248910, 2.930, 28.8},
    {"N 1s", 399.60, 1.32, 21780, 1.800, 4.1},
    {"Si 2p", 102.40, 1.60, 14290, 0.817, 5.3},
};

// Sheet 3 as the composition table lays it out: names in row 1, one peak a row.
void fillComposition(sheet::Book& book) {
  book.setNumSheets(3);
  book.setSheetName(3, "Composition");
  book.setSheet(3);
  // Every selectable column gets its heading, but only some get values below.
  for (const auto& column : kSelectableColumns) book.setTextRC(1, column.column, column.name);
  int row = 2;
  for (const Peak& p : kPeaks) {
    book.setTextRC(row, 3, p.line);
    book.setTextRC(row, 23, p.line);
    book.setNumberRC(row, 7, p.be);
    book.setNumberRC(row, 10, p.fwhm);
    book.setNumberRC(row, 8, p.area);
    book.setNumberRC(row, 26, p.crossSection);
    book.setNumberRC(row, 20, 12);
    // Area over cross section, to a whole number: O 1s gives 248910 / 2.930 = 84952.2, stored as
    // 84952.
    book.setNumberRC(row, 9, std::round(p.area / p.crossSection));
    book.setNumberRC(row, 15, p.atomic);
    ++row;
  }
}

class DemoWindow : public QMainWindow {
 public:
  DemoWindow() {
    setWindowTitle("Table text boxes");
    fillComposition(book_);
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    view_ = new sheet::SheetView(book_, central);
    layout->addWidget(view_, 2);
    box_->setAlignment(Qt::AlignCenter);
    // The table picture is transparent, so the label itself must paint the background colour
    // makeTable() chooses.
    box_->setAutoFillBackground(true);
    layout->addWidget(box_, 1);
    setCentralWidget(central);
    // The temporary folder goes with the window, so settings last for one run.
    settingsFile_ = QDir(folder_.path()).filePath("PlotwisePrintHook.ini").toStdString();
    QToolBar* tools = addToolBar("Text boxes");
    tools->addAction("Preferences...", [this] { preferences(); });
    tools->addAction("Make Table", [this] { makeTable(); });
    makeTable();
  }

  // The view is built on book_, and members are destroyed before QWidget deletes its children, so
  // the view has to go first.
  ~DemoWindow() override { delete view_; }

  void preferences() {
    fs::IniFile ini = fs::IniFile::load(settingsFile_);
    TPagesDlg dialog(this, ini);
    // Any other result leaves the file untouched, and the table below comes out of the old
    // settings.
    if (dialog.ShowModal() == ui::mrOK) ini.flush(settingsFile_);
    makeTable();
  }

  // The box as the designer makes it: the composition box's columns, font and background.
  void makeTable() {
    TextBoxPref settings(kCompTableSection);
    settings.ReadFromIni(fs::IniFile::load(settingsFile_), kCompTableColumns);
    TEnumeratedColExtractor extractor(sheet::bookObject(book_).get(), 3, settings.columns);
    TGenericTable table(nullptr, static_cast<unsigned>(extractor.GetColCount()));
    // Font first: filling the table measures its cells in it.
    table.setFont(QFontOf(settings.font));
    table.SetTextColour(QColourOf(settings.font.colour));
    table.FillFromExtractor(extractor);
    picture_ = table.RenderToPicture();
    QPalette palette = box_->palette();
    palette.setColor(QPalette::Window, settings.backgroundMode == bmSpecificColour
                                           ? QColourOf(settings.backgroundColour)
                                       : settings.backgroundMode == bmMatchChart ? QColor(0xC0, 0xC0, 0xC0)
                                                                                 : Qt::white);
    box_->setPalette(palette);
    const QSize frame = ui::recordedFrame(picture_);
    QPixmap pixmap(frame);
    // A new QPixmap has undefined content.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ui::playPicture(painter, picture_, QRectF(QPointF(0, 0), frame));
    // Painting must finish before the label takes the pixmap.
    painter.end();
    box_->setPixmap(pixmap);
  }

  QLabel* box() { return box_; }
  const std::string& settingsFile() const { return settingsFile_; }

 private:
  sheet::Book book_;
  sheet::SheetView* view_;
  QLabel* box_ = new QLabel(this);
  QTemporaryDir folder_;
  std::string settingsFile_;
  QByteArray picture_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Precedes the window, whose constructor already measures and draws text.
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  DemoWindow window;
  window.resize(1000, 420);
  window.show();
  const QStringList args = app.arguments();
  const qsizetype shots = args.indexOf("--screenshots");
  // Without a folder after it the option is ignored and the demo stays open.
  if (shots >= 0 && shots + 1 < args.size()) {
    QTimer::singleShot(100, &window, [&] {
      const QDir folder(args[shots + 1]);
      // Static because the dialog outlives this callback and needs its settings file until it is
      // deleted.
      static fs::IniFile ini = fs::IniFile::load(window.settingsFile());
      auto* dialog = new TPagesDlg(&window, ini);
      dialog->show();
      // The columns grid sorts itself once its timer has run.
      QTimer::singleShot(200, &window, [&, dialog, folder] {
        bool saved = dialog->grab().save(folder.filePath("preferences.png"));
        delete dialog;
        // The save stands left of && so that it is tried even after an earlier one failed.
        saved = window.box()->grab().save(folder.filePath("compositionbox.png")) && saved;
        saved = window.grab().save(folder.filePath("textboxdemo.png")) && saved;
        app.exit(saved ? 0 : 1);
      });
    });
  }
  return app.exec();
}
