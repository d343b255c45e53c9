/*
 * Edits the settings of two text boxes, the peak fit and the composition table, in one set of
 * controls. RGApply picks which of the two Shown() returns; ShowSettings loads that one into the
 * controls, and the handlers write each change straight back to it. Both live in memory until
 * ShowModal ends with OK and writes them to the settings file. The column grid takes a longer
 * path: an edited order goes to the column list, RefreshGrid reads all positions back, and a timer
 * sorts the rows afterwards.
 */
#include "layoutor/PrefForm.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <cstdlib>
#include <stdexcept>

#include "layoutor/Appdir.h"
#include "sheet/qt/SheetView.h"
#include "ui/DialogService.h"
#include "ui/Fonts.h"
#include "ui/OptionArray.h"
#include "ui/PageControl.h"
#include "ui/SlotGuard.h"

namespace layoutor {

// Colours with red in the lowest byte, so 0x0000FF is red. The place in the array is also the
// swatch's number, eight to a row, and ties the colour to swatches_ and selected_.
const std::array<std::int32_t, 48> kBackgroundPalette{
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,  //
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,  //
    0xFF8080, 0x602080, 0xC0FFFF, 0xE0E0A0, 0x800060, 0x8080FF, 0xC08000, 0xFFC0C0,  //
    0xFFCF00, 0xFFFF69, 0xE0FFE0, 0x80FFFF, 0xF0CAA6, 0xB39CDD, 0xEE8FB3, 0xE3E3E3,  //
    0xF96F2A, 0xCDB83F, 0x368448, 0x418C95, 0x425E8E, 0x7A62A0, 0xAC4F62, 0x969696,  //
    0xBE2F1D, 0x766628, 0x004500, 0x013E45, 0x13286A, 0x6A3985, 0x85324A, 0x424242,
};

namespace {

constexpr const char* kSample = "Peak     BE       Fwhm      Area  ";
constexpr const char* kChartNote =
    "A later release will let you change the chart's settings for the print here: its labels, grid lines and "
    "background colour. Meanwhile they can be changed in the chart settings text file.";
// Sort key of a column that is left out; it has to stay above every real position, so that such
// columns fall behind the included ones.
constexpr int kExcluded = 99;
// Row 1 holds the headings, so the columns begin in row 2, and the sort leaves the headings alone.
constexpr int kFirstGridRow = 2;
constexpr int kLastGridRow = 17;
constexpr int kNameCol = 1, kOrderCol = 2, kColumnCol = 3, kSortCol = 4;

// Swatch 10 lies in column 10 % 8 = 2 and row 10 / 8 = 1, thus at 40, 20 before the offsets its
// users add.
int swatchLeft(int k) { return 20 * (k % 8); }
int swatchTop(int k) { return 20 * (k / 8); }

// A rectangle filled with one colour; a release of the mouse on it is told.
class SwatchShape : public QWidget {
 public:
  SwatchShape(QWidget* parent, QColor colour, std::function<void(QWidget*)> released)
      : QWidget(parent), colour_(colour), released_(std::move(released)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
    painter.setPen(Qt::black);
    // The one pixel pen reaches a pixel beyond the rectangle's size on the right and at the
    // bottom, so the rectangle is drawn one smaller to keep its edge inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) ui::runGuarded([this] { released_(this); });
  }

 private:
  QColor colour_;
  std::function<void(QWidget*)> released_;
};

// An outline that lets the mouse through to what lies below.
class Outline : public QWidget {
 public:
  Outline(QWidget* parent, QColor colour, int width) : QWidget(parent), pen_(colour, width) {
    // The outlines lie on top of the swatches; without this they would take the clicks meant for
    // the swatch below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pen_.setJoinStyle(Qt::MiterJoin);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(pen_);
    // Keeps the whole pen inside the widget: a width of 3 gives half 1, so a 22 pixel widget draws
    // a 19 pixel rectangle, whose line covers 19 + 3 = 22.
    const int half = pen_.width() / 2;
    painter.drawRect(rect().adjusted(half, half, -half - 1, -half - 1));
  }

 private:
  QPen pen_;
};

QLabel* label(const char* text, QWidget* parent, QRect geometry) {
  auto* made = new QLabel(text, parent);
  made->setGeometry(geometry);
  return made;
}

}  // namespace

// Drops the sign of the size and joins the styles that are on: size -10 with bold and italic gives
// "10 pt, bold, italic", none of them "normal".
std::string FontText(const TextFont& font) {
  std::string styles;
  const std::pair<bool, const char*> named[] = {
      {font.bold, "bold"}, {font.italic, "italic"}, {font.underline, "underline"}, {font.strikeout, "strikeout"}};
  for (const auto& [on, name] : named)
    if (on) styles += (styles.empty() ? "" : ", ") + std::string(name);
  return "Font: " + font.name + ", " + std::to_string(std::llabs(font.size)) + " pt, " +
         (styles.empty() ? "normal" : styles);
}

// Takes red from the lowest byte: 0xF96F2A gives red 0x2A, green 0x6F and blue 0xF9.
QColor QColourOf(std::int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The size may be negative or 0, whereas Qt wants a point size above 0; it is clamped to 1 to 1000
// before it is narrowed to int.
QFont QFontOf(const TextFont& font) {
  QFont made(QString::fromStdString(font.name));
  made.setPointSize(static_cast<int>(std::clamp(std::llabs(font.size), 1LL, 1000LL)));
  made.setBold(font.bold);
  made.setItalic(font.italic);
  made.setUnderline(font.underline);
  made.setStrikeOut(font.strikeout);
  if (font.pitch == 2) made.setFixedPitch(true);
  return made;
}

// Builds the controls without any settings; the other constructors delegate to it. The timer is
// set up but stays off until RefreshGrid needs a sort.
TPagesDlg::TPagesDlg(QWidget* owner, Built)
    : ui::ModalForm(owner, "PagesDlg", "Layoutor Preferences"),
      peakFit_(std::make_unique<TextBoxPref>(kPeakFitSection)),
      composition_(std::make_unique<TextBoxPref>(kCompTableSection)) {
  setFont(ui::formFont());
  setFixedSize(589, 328);
  PageControl1 = new ui::PageControl(this);
  PageControl1->setGeometry(0, 0, 589, 287);
  PageControl1->addTab(ChartPage(), "Chart");
  PageControl1->addTab(TextBoxPage(), "Text Boxes");
  PageControl1->setCurrentIndex(1);
  BottomPanel();
  Timer1.setEnabled(false);
  Timer1.setInterval(2);
  Timer1.onTimer = [this] { Timer1Timer(); };
}

// Keeps a pointer to the settings file for ShowModal, so the file has to outlive the dialog. Both
// sections are read before ShowSettings, which shows the one RGApply has chosen.
TPagesDlg::TPagesDlg(QWidget* owner, fs::IniFile& ini) : TPagesDlg(owner, Built{}) {
  ini_ = &ini;
  peakFit_->ReadFromIni(ini, kPeakFitColumns);
  composition_->ReadFromIni(ini, kCompTableColumns);
  ShowSettings();
}

// Refuses a dialog without settings. The delegated constructor has finished by the time this
// throws, so the destructor still runs and clears up the controls.
TPagesDlg::TPagesDlg(QWidget* owner) : TPagesDlg(owner, Built{}) {
  throw std::logic_error("Private constructor of TPagesDlg called");
}

// Members are destroyed before the QWidget base deletes its child widgets, so left to Qt the view
// would outlive ColumnBook. Deleting it here also takes it out of its parent, which then does not
// delete it again.
TPagesDlg::~TPagesDlg() {
  // The grid's view goes before its book.
  delete bkCol;
  // No late tick may call into a dialog that is being destroyed.
  Timer1.onTimer = nullptr;
}

QWidget* TPagesDlg::ChartPage() {
  auto* page = new QWidget;
  label("Feature Under Construction", page, {8, 8, 300, 18});
  auto* note = new QPlainTextEdit(kChartNote, page);
  note->setObjectName("ChartNote");
  note->setReadOnly(true);
  note->setGeometry(8, 30, 560, 100);
  BtnIni = new QPushButton("Edit ini file", page);
  BtnIni->setObjectName("BtnIni");
  BtnIni->setGeometry(8, 140, 100, 25);
  BtnIni->setVisible(false);
  connect(BtnIni, &QPushButton::clicked, this, ui::guarded([this] { BtnIniClick(); }));
  return page;
}

QWidget* TPagesDlg::TextBoxPage() {
  auto* page = new QWidget;
  auto* settingsFor = new QGroupBox("Settings For", page);
  settingsFor->setGeometry(8, 4, 136, 62);
  RGApply = new ui::OptionArray(this);
  RGApply->add(0, "Peak Fit", settingsFor)->setGeometry(10, 18, 110, 18);
  RGApply->add(1, "Composition", settingsFor)->setGeometry(10, 38, 110, 18);
  // Set before the handler is connected, as ShowSettings would reach for controls that are not
  // built yet.
  RGApply->setValue(0);
  connect(RGApply, &ui::OptionArray::click, this, ui::guarded([this] { RGApplyClick(); }));

  BtnBoth = new QPushButton("Apply to Both", page);
  BtnBoth->setObjectName("BtnBoth");
  BtnBoth->setGeometry(8, 72, 136, 25);
  connect(BtnBoth, &QPushButton::clicked, this, ui::guarded([this] { BtnBothClick(); }));

  CBAutoGenerate = new QCheckBox("Auto Generate", page);
  CBAutoGenerate->setObjectName("CBAutoGenerate");
  CBAutoGenerate->setGeometry(8, 104, 136, 20);
  // Qt sends clicked for the user's clicks but not for setChecked, so ShowSettings can set the box
  // without writing the value back.
  connect(CBAutoGenerate, &QCheckBox::clicked, this, ui::guarded([this] { CBAutoGenerateClick(); }));

  auto* background = new QGroupBox("Background", page);
  background->setGeometry(8, 130, 136, 82);
  RGBkMode = new ui::OptionArray(this);
  RGBkMode->add(bmTransparent, "Transparent", background)->setGeometry(8, 18, 126, 18);
  RGBkMode->add(bmMatchChart, "Match Chart", background)->setGeometry(8, 38, 126, 18);
  RGBkMode->add(bmSpecificColour, "Use Specific Color", background)->setGeometry(8, 58, 126, 18);
  RGBkMode->setValue(bmMatchChart);
  connect(RGBkMode, &ui::OptionArray::click, this, ui::guarded([this](int mode) { RGBkModeClick(mode); }));

  BackgroundColors = new QGroupBox("Background colors", page);
  BackgroundColors->setObjectName("BackgroundColors");
  BackgroundColors->setGeometry(150, 4, 168, 140);
  for (int k = 0; k < 48; ++k) {
    swatches_[k] = new SwatchShape(BackgroundColors, QColourOf(kBackgroundPalette[k]),
                                   [this](QWidget* shape) { ShapeMouseUp(shape); });
    // The 16 pixel swatches stand 20 apart, which leaves 4 between them; swatch 10 lies at 44, 36.
    swatches_[k]->setGeometry(swatchLeft(k) + 4, swatchTop(k) + 16, 16, 16);
  }
  // Made after the swatches, since later siblings lie on top of earlier ones.
  SelectionFrame = new Outline(BackgroundColors, Qt::white, 3);
  SelectionFrame->resize(22, 22);
  HighlightMark = new Outline(BackgroundColors, Qt::black, 1);
  HighlightMark->resize(12, 12);

  SampleLabel = label(kSample, page, {150, 150, 168, 22});
  SampleLabel->setObjectName("SampleLabel");
  FontLabel = label("", page, {150, 176, 168, 34});
  FontLabel->setObjectName("FontLabel");
  FontLabel->setWordWrap(true);
  BtnFont = new QPushButton("Font...", page);
  BtnFont->setObjectName("BtnFont");
  BtnFont->setGeometry(150, 214, 75, 25);
  connect(BtnFont, &QPushButton::clicked, this, ui::guarded([this] { BtnFontClick(); }));

  label("Columns Included", page, {326, 4, 200, 18});
  BuildColumnGrid();
  bkCol = new sheet::SheetView(ColumnBook, page);
  bkCol->setObjectName("bkCol");
  bkCol->setGeometry(326, 24, 250, 228);
  return page;
}

QWidget* TPagesDlg::BottomPanel() {
  auto* panel = new QWidget(this);
  panel->setGeometry(0, 287, 589, 41);
  label("    Changes made here will take effect the next time the print utility is invoked.", panel, {0, 0, 416, 41})
      ->setWordWrap(true);
  OKBtn = new QPushButton("OK", panel);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(424, 8, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  CancelBtn = new QPushButton("Cancel", panel);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(506, 8, 75, 25);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
  return panel;
}

// Each row holds a column's name, the order the user may edit, and two hidden cells: the column's
// number, which tells what the row stands for wherever a sort puts it, and the key to sort by.
void TPagesDlg::BuildColumnGrid() {
  ColumnBook.setMaxRow(kLastGridRow);
  ColumnBook.setMaxCol(kSortCol);
  ColumnBook.view().showTabs = false;
  ColumnBook.view().showHScrollBar = false;
  ColumnBook.setTextRC(1, kNameCol, "Col");
  ColumnBook.setTextRC(1, kOrderCol, "Order");
  int row = kFirstGridRow;
  for (const auto& selectable : kSelectableColumns) {
    ColumnBook.setTextRC(row, kNameCol, selectable.name);
    ColumnBook.setNumberRC(row++, kColumnCol, selectable.column);
  }
  ColumnBook.setColHidden(kColumnCol, true);
  ColumnBook.setColHidden(kSortCol, true);
  ColumnBook.setColWidthTwips(kNameCol, 1500);
  ColumnBook.events().startEdit = [this](std::string& text, bool& cancel) { bkColStartEdit(text, cancel); };
  ColumnBook.events().endEdit = [this](std::string& text, bool& cancel) { bkColEndEdit(text, cancel); };
}

// Writes both sets, not just the one on show, as the user may have edited each in turn. Any result
// but OK leaves the settings file untouched by the edits.
int TPagesDlg::ShowModal() {
  const int result = ui::ModalForm::ShowModal();
  if (result == ui::mrOK) {
    peakFit_->WriteToIni(*ini_);
    composition_->WriteToIni(*ini_);
  }
  return result;
}

// The handlers read and write through this, so a change of RGApply redirects all of them at once.
// Any value but 1 means the peak fit.
TextBoxPref& TPagesDlg::Shown() { return RGApply->value() == 1 ? *composition_ : *peakFit_; }

// Settles the swatch before ShowMode, which depends on selected_: a number left over from the
// other text box would overwrite this one's colour.
void TPagesDlg::ShowSettings() {
  TextBoxPref& shown = Shown();
  ShowFont(shown.font);
  const auto found = std::ranges::find(kBackgroundPalette, shown.backgroundColour);
  if (found == kBackgroundPalette.end()) {
    // A colour of its own stays until a swatch is picked.
    selected_ = kNoSwatch;
    SelectionFrame->hide();
    HighlightMark->hide();
  } else {
    SelectSwatch(static_cast<int>(found - kBackgroundPalette.begin()));
  }
  {
    // Loading must not count as a click, which would run RGBkModeClick. A stored mode above
    // bmSpecificColour leaves the buttons as they are.
    const QSignalBlocker quiet(RGBkMode);
    if (shown.backgroundMode <= bmSpecificColour) RGBkMode->setValue(shown.backgroundMode);
  }
  ShowMode(shown.backgroundMode);
  CBAutoGenerate->setChecked(shown.autoGenerate);
  RefreshGrid();
}

// Shows the font and also stores it in the shown settings, which is how a choice in BtnFontClick
// is kept. From ShowSettings it merely assigns the font to itself.
void TPagesDlg::ShowFont(const TextFont& font) {
  FontLabel->setText(QString::fromStdString(FontText(font)));
  SampleLabel->setFont(QFontOf(font));
  QPalette palette = SampleLabel->palette();
  palette.setColor(QPalette::WindowText, QColourOf(font.colour));
  SampleLabel->setPalette(palette);
  Shown().font = font;
}

// Sets the sample's background: none when transparent, the dialog's own window colour for
// bmMatchChart, else the specific colour. It leaves storing the mode to its callers.
void TPagesDlg::ShowMode(int mode) {
  QPalette palette = SampleLabel->palette();
  SampleLabel->setAutoFillBackground(mode != bmTransparent);
  if (mode == bmMatchChart) palette.setColor(QPalette::Window, this->palette().color(QPalette::Window));
  SampleLabel->setPalette(palette);
  if (mode != bmSpecificColour) return;
  // The stored colour is not in the palette, so it is painted directly; SelectSwatch could only
  // offer a palette colour and would replace it.
  if (selected_ == kNoSwatch) {
    palette.setColor(QPalette::Window, QColourOf(Shown().backgroundColour));
    SampleLabel->setPalette(palette);
  } else {
    SelectSwatch(selected_);
  }
}

// Marks the swatch, paints the sample and stores the colour in the shown settings. The index has
// to be 0 to 47, so callers keep kNoSwatch away. The 22 pixel frame starts 3 before the 16 pixel
// swatch and ends 3 after it; the 12 pixel mark lies 2 inside.
void TPagesDlg::SelectSwatch(int index) {
  SelectionFrame->move(swatchLeft(index) + 1, swatchTop(index) + 13);
  SelectionFrame->show();
  HighlightMark->move(swatchLeft(index) + 6, swatchTop(index) + 18);
  HighlightMark->show();
  HighlightMark->raise();
  QPalette palette = SampleLabel->palette();
  palette.setColor(QPalette::Window, QColourOf(kBackgroundPalette[index]));
  SampleLabel->setPalette(palette);
  selected_ = index;
  Shown().backgroundColour = kBackgroundPalette[index];
}

// Brings the rows in line with the column list. A column at position 3 gets order 3 and key 3; one
// at position 0 is left out and gets order 0 but key 99.
void TPagesDlg::RefreshGrid() {
  const CColList& columns = Shown().columns;
  for (int row = kFirstGridRow; row <= ColumnBook.lastRow(); ++row) {
    const int position = columns.PositionOf(static_cast<int>(ColumnBook.numberRC(row, kColumnCol)));
    ColumnBook.setNumberRC(row, kSortCol, position == 0 ? kExcluded : position);
    // The type is checked as well as the value, so that a cell without a number gets its 0 too.
    if (ColumnBook.cellType(row, kOrderCol) != sheet::CellType::Number ||
        ColumnBook.numberRC(row, kOrderCol) != position)
      ColumnBook.setNumberRC(row, kOrderCol, position);
  }
  // The sort has to wait: bkColEndEdit still reads the edited row after this call, and sorting
  // here could put another column in that row.
  Timer1.setEnabled(true);
}

void TPagesDlg::RGApplyClick() { ShowSettings(); }

// Hands the shown settings to the other text box. The controls need no refresh, as what they show
// does not change.
void TPagesDlg::BtnBothClick() {
  const TextBoxPref& shown = Shown();
  (&shown == peakFit_.get() ? *composition_ : *peakFit_).Assign(shown);
}

void TPagesDlg::CBAutoGenerateClick() { Shown().autoGenerate = CBAutoGenerate->isChecked(); }

void TPagesDlg::RGBkModeClick(int mode) {
  Shown().backgroundMode = static_cast<std::uint8_t>(mode);
  ShowMode(mode);
}

// Picking a swatch also switches the background mode to the specific colour, whichever mode was
// set before.
void TPagesDlg::ShapeMouseUp(QWidget* shape) {
  const auto found = std::ranges::find(swatches_, shape);
  if (found == swatches_.end()) return;
  {
    // Without the blocker the change of value could run RGBkModeClick in the middle of this.
    const QSignalBlocker quiet(RGBkMode);
    RGBkMode->setValue(bmSpecificColour);
  }
  Shown().backgroundMode = bmSpecificColour;
  ShowMode(bmSpecificColour);
  // ShowMode may just have marked and stored the former swatch again, so the picked one is set
  // last.
  SelectSwatch(static_cast<int>(found - swatches_.begin()));
}

void TPagesDlg::BtnFontClick() {
  // Works on a copy of the shown font, so that the colour and pitch, which the font dialog does
  // not return, carry over. When no font is chosen the settings stay as they were.
  TextFont font = Shown().font;
  const auto chosen = ui::dialogs().chooseFont({font.name, static_cast<int>(std::min(std::llabs(font.size), 1000LL)),
                                                font.bold, font.italic, font.underline, font.strikeout});
  if (!chosen) return;
  font.name = chosen->name;
  font.size = chosen->size;
  font.bold = chosen->bold;
  font.italic = chosen->italic;
  font.underline = chosen->underline;
  font.strikeout = chosen->strikeout;
  ShowFont(font);
}

// Headings and names are fixed; with the other two columns hidden, that leaves the order cells to
// edit.
void TPagesDlg::bkColStartEdit(std::string&, bool& cancel) {
  if (ColumnBook.row() == 1 || ColumnBook.col() == kNameCol) cancel = true;
}

// Cancels an entry that is no whole number. Otherwise the column list takes the new position, and
// the text is read back from the grid, as the list may place the column elsewhere than typed.
void TPagesDlg::bkColEndEdit(std::string& text, bool& cancel) {
  const auto order = WholeNumber(text);
  if (!order) {
    cancel = true;
    return;
  }
  const int row = ColumnBook.row();
  // The row number alone does not tell the column, since each sort moves the rows; the hidden cell
  // does.
  const int column = static_cast<int>(ColumnBook.numberRC(row, kColumnCol));
  Shown().columns.SetPosition(column, *order);
  RefreshGrid();
  // The edited cell shows what the grid holds there now.
  text = ColumnBook.formattedTextRC(row, ColumnBook.col());
}

// Runs once for each request, hence the timer is switched off first. The sorted range includes the
// hidden cells, so each number and key moves with its name; the left-out columns share key 99 and
// are ordered by name.
void TPagesDlg::Timer1Timer() {
  Timer1.setEnabled(false);
  ColumnBook.sort({kFirstGridRow, kNameCol, kLastGridRow, kSortCol}, true, {kSortCol, kNameCol, -1});
  ColumnBook.setActiveCell(kFirstGridRow, kOrderCol);
  ColumnBook.setTopRow(kFirstGridRow);
}

void TPagesDlg::BtnIniClick() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(PrintHookIniPath())));
}

}  // namespace layoutor
