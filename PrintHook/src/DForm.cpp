/*
 * Runs the window that shows the print sheet, places the chart and the tables on it as pictures,
 * and prints or copies it. SetChart saves the chart's own settings and applies those for printing;
 * close() gives the saved ones back. Table boxes last only as long as the form: AddTableObj makes
 * them, and RemoveTableBoxes deletes them before the workbook is stored. Their place and the text
 * box settings live on in the settings file, which the constructor reads and close() writes.
 */
#include "layoutor/DForm.h"

#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "chart/Automation.h"
#include "chart/ChartEditor.h"
#include "chart/Outputs.h"
#include "FormBounds.h"
#include "layoutor/Appdir.h"
#include "layoutor/ByName.h"
#include "layoutor/FitTable.h"
#include "layoutor/PrefForm.h"
#include "layoutor/SpectrumData.h"
#include "layoutor/TblTextExtractor.h"
#include "sheet/BookFile.h"
#include "sheet/qt/DesignerDialog.h"
#include "sheet/qt/SheetPrint.h"
#include "trace/Trace.h"
#include "ui/Clipboard.h"
#include "ui/ColourNumbers.h"
#include "ui/DialogService.h"
#include "ui/PrintService.h"
#include "ui/SlotGuard.h"
#include "ui/VectorPicture.h"

namespace layoutor {

namespace {

// Well below the built-in page's last entry, which is in row 36.
constexpr int kParkRow = 101;
constexpr const char* kCompositionHeading = "COMPOSITION TABLE";
// Columns 1 to 10 and rows 6 to 22, used when the workbook has no chart picture.
const sheet::ObjectPosition kDefaultChartPlace{0, 5, 10, 22};

std::string defaultWorkbookPath() { return ChartSettingsDirectory() + "/" + kDefaultWorkbookName; }
std::string chartSettingsPath() { return ChartSettingsDirectory() + "/" + kPrintHookIniName; }

std::string tableName(int number) { return "Pktbl" + std::to_string(number); }

// Marks the header's and the footer's captions to be given back like every other property.
void flagCaptions(PH_PropSettings::TChartSettings& settings) {
  for (const char* path : {"Header.Caption", "Footer.Caption"}) {
    PH_PropSettings::QProp<com::Variant> caption;
    settings.GetProperty(path, caption);
    // CaptureFrom leaves these two flags as they were, so without this step ApplyTo could pass
    // over the captions.
    settings.SetProperty(path, {caption.prop, true});
  }
}

}  // namespace

TForm1::TForm1(QWidget* owner) : ui::ModalForm(owner, "Form1", "Layoutor") {
  setGeometry(152, 10, 739, 694);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setFixedHeight(30);
  ToolBar1->setIconSize(QSize(27, 26));
  RunDesigner = addAction("RunDesigner", "Open", "Open Workbook", &TForm1::RunDesignerExecute);
  PrintSheet = addAction("PrintSheet", "Print", "Print", &TForm1::PrintSheetExecute);
  ActPrintDlg = addAction("ActPrintDlg", "Print...", "Print...", &TForm1::ActPrintDlgExecute);
  CopySheet = addAction("CopySheet", "Copy", "Copy visible window to clipboard", &TForm1::CopySheetExecute);
  ToolBar1->addSeparator();
  GenPkfitTable =
      addAction("GenPkfitTable", "Peak fit box", "Add peak fit text box if non-empty", &TForm1::GenPkfitTableExecute);
  GenCompTable = addAction("GenCompTable", "Composition box", "Add composition table text box if non-empty",
                           &TForm1::GenCompTableExecute);
  ToolBar1->addSeparator();
  ShowPrefDialog = addAction("ShowPrefDialog", "Preferences", "Set Preferences", &TForm1::ShowPrefDialogExecute);
  ActRestoreDflt = addAction("ActRestoreDflt", "Defaults", "Restore Defaults", &TForm1::ActRestoreDfltExecute);
  ShowHelp = ToolBar1->addAction("Help");
  ShowHelp->setToolTip("Show help screen");
  ShowHelp->setVisible(false);
  RunChartEditor = new QAction("RunChartEditor", this);
  RunChartEditor->setObjectName("RunChartEditor");
  connect(RunChartEditor, &QAction::triggered, this, ui::guarded([this] { RunChartEditorExecute(); }));

  // The built-in page goes in first, so a missing stored workbook still leaves a page to show.
  Wkbk1Book.takeContentOf(BuiltInPage());
  Wkbk1 = new sheet::SheetView(Wkbk1Book, this);
  Wkbk1->setObjectName("Wkbk1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar1);
  layout->addWidget(Wkbk1, 1);

  LoadDefaultWorkbook();
  // The stored workbook may have been saved with another sheet active, while the steps below work
  // on the page.
  Wkbk1Book.setSheet(1);
  const fs::IniFile ini = fs::IniFile::load(PrintHookIniPath());
  readBounds(ini);
  readTextBoxPrefs(ini);
  // Without a stored "Top" in the peak fit section, both boxes start below the page's table
  // heading instead of at the default height.
  if (!ini.integer(kPeakFitSection, "Top")) placeBoxesBelowHeading();
  trace::printf("TForm1 constructor: fit col autogen = %s\n", PeakFitPref.autoGenerate ? "true" : "false");
}

QAction* TForm1::addAction(const char* name, const char* label, const char* hint, void (TForm1::*handler)()) {
  QAction* action = ToolBar1->addAction(label);
  // Shown whole: "Print..." keeps its dots beside "Print".
  action->setIconText(label);
  action->setObjectName(name);
  action->setToolTip(hint);
  action->setStatusTip(hint);
  connect(action, &QAction::triggered, this, ui::guarded([this, handler] { (this->*handler)(); }));
  return action;
}

void TForm1::readBounds(const fs::IniFile& ini) {
  const QScreen* shown = screen();
  // Without a screen the form's present bounds serve as the room it must fit.
  const QRect room = shown ? shown->availableGeometry() : geometry();
  setGeometry(layoutor::storedBounds(ini, kFormSection, geometry(), room));
}

void TForm1::readTextBoxPrefs(const fs::IniFile& ini) {
  PeakFitPref.ReadFromIni(ini, kPeakFitColumns);
  CompTablePref.ReadFromIni(ini, kCompTableColumns);
}

// Searches the active sheet row by row and stops at the first heading; when there is none, the
// tops stay as they were read.
void TForm1::placeBoxesBelowHeading() {
  for (int row = 1; row <= Wkbk1Book.lastRow(); ++row)
    for (int col = 1; col <= Wkbk1Book.lastCol(); ++col)
      if (Wkbk1Book.textRC(row, col) == kCompositionHeading) {
        // Cells count from 1 and positions from 0: a heading in row 36, column 5 is the box {4,
        // 35, 5, 36}, and its lower edge becomes the top.
        PeakFitPref.top = CompTablePref.top = RCToTwips({col - 1.0, row - 1.0, col * 1.0, row * 1.0}).bottom;
        return;
      }
}

// Moves the active cell without leaving the window scrolled to it. The corner is noted before the
// move and put back after the first refresh, and the second refresh shows the restored view.
void TForm1::parkActiveCell(int row, int col, bool showPageStart) {
  const sheet::Sheet& shown = Wkbk1Book.activeSheet();
  const int top = showPageStart ? 1 : shown.topRow, left = showPageStart ? 1 : shown.leftCol;
  Wkbk1Book.setActiveCell(row, col);
  Wkbk1->refresh();
  Wkbk1Book.activeSheet().leftCol = left;
  Wkbk1Book.setTopRow(top);
  Wkbk1->refresh();
}

TForm1::~TForm1() {
  // An exception that escaped a destructor would end the program, so a failure while closing is
  // only traced.
  try {
    close();
  } catch (const std::exception& e) { trace::printf("TForm1 destructor: %s", e.what()); }
  delete Wkbk1;  // before the book it shows
}

// The order matters. Table boxes go first, so that they are not stored with the workbook and their
// place is known when the preferences are written. The chart gets its settings back while it is
// still held.
void TForm1::close() {
  RemoveTableBoxes();
  // After a restore of the defaults the stored workbook is gone, and saving here would bring it
  // back.
  if (!DefaultRestored) SaveDefaultWorkbook();
  if (ChartSettingsApplied && Chart) RestoreChart();
  Viewer = nullptr;
  Comptbl = nullptr;
  const std::string iniPath = PrintHookIniPath();
  fs::IniFile ini = fs::IniFile::load(iniPath);
  const QRect bounds = geometry();
  ini.setNumber(kFormSection, "Left", bounds.x());
  ini.setNumber(kFormSection, "Top", bounds.y());
  ini.setNumber(kFormSection, "Width", bounds.width());
  ini.setNumber(kFormSection, "Height", bounds.height());
  PeakFitPref.WriteToIni(ini);
  CompTablePref.WriteToIni(ini);
  ini.flush(iniPath);
  Chart = nullptr;
}

void TForm1::LoadDefaultWorkbook() {
  try {
    const std::string path = defaultWorkbookPath();
    if (std::filesystem::exists(path)) sheet::readEx(Wkbk1Book, path);
  } catch (const std::exception& e) { trace::printf("Error retrieving default workbook: %s", e.what()); }
}

// A failure is only traced, so that close() still goes on to restore the chart and write the
// settings.
void TForm1::SaveDefaultWorkbook() {
  try {
    sheet::writeEx(Wkbk1Book, defaultWorkbookPath(), sheet::FileType::Own);
  } catch (const std::exception& e) { trace::printf("Error storing default workbook: %s", e.what()); }
}

void TForm1::SetChart(ITChart* chart) {
  const std::string settingsPath = chartSettingsPath();
  // Capturing the same chart again would record the print settings as its own, and RestoreChart
  // could no longer undo them.
  if (Chart.get() == chart) return;
  try {
    // Must come before ApplyTo. Every flag is set so that RestoreChart writes back each property,
    // not just those the print settings changed.
    CapturedChartSettings.CaptureFrom(chart, true);
    flagCaptions(CapturedChartSettings);
    if (!std::filesystem::exists(settingsPath)) {
      PH_PropSettings::TChartSettings untouched;
      // The first settings file is written with its flags unset, so applying it changes nothing
      // until a property is flagged.
      untouched.CaptureFrom(chart, false);
      untouched.SaveFile(settingsPath);
    }
    PrintChartSettings.LoadFile(settingsPath);
    PrintChartSettings.ApplyTo(chart);
    // Reached only when every step succeeded; after a failure the form does not take over the new
    // chart.
    Chart = chart;
    ChartSettingsApplied = true;
  } catch (const std::exception& e) {
    trace::printf("TForm1::SetChart: %s", e.what());
    ChartSettingsApplied = false;
  }
}

void TForm1::RestoreChart() { CapturedChartSettings.ApplyTo(Chart.get()); }

int TForm1::activeCompSheet(IDispatch* book) { return Converted(ReadByName(book, "Sheet"), VT_I4).lVal; }

// Makes the automatic tables before showing the form. A table is made only when the composition
// book is on the matching sheet, 2 for the peak fit and 3 for the composition, so at most one is
// added here. Comptbl must be set beforehand, since GetCompBook fails without it.
int TForm1::ShowModal() {
  if (com::ComPtr<IDispatch> book = GetCompBook()) {
    if (PeakFitPref.autoGenerate && activeCompSheet(book.get()) == 2) AddTableObj(tkPeakFit);
    if (CompTablePref.autoGenerate && activeCompSheet(book.get()) == 3) AddTableObj(tkComposition);
  }
  parkActiveCell(kParkRow, 1, true);
  return ui::ModalForm::ShowModal();
}

com::ComPtr<IDispatch> TForm1::GetCompBook() {
  if (!Comptbl) com::fail("Print Hook empty comptbl reference");
  return ObjectOf(ReadByName(Comptbl.get(), "Comptbl"));
}

// Turns one sheet of the composition book into a picture on the page: an extractor picks the
// cells, the table lays them out and draws them, and the picture becomes a named sheet object.
// Nothing is added when there is no book, no column to show or fewer than two rows.
void TForm1::AddTableObj(int kind) {
  if (!Comptbl) return;
  com::ComPtr<IDispatch> book = GetCompBook();
  if (kind != tkPeakFit && kind != tkComposition) com::fail("AddTableObj: invalid table type selected");
  if (!book) return;
  const TextBoxPref& pref = kind == tkPeakFit ? PeakFitPref : CompTablePref;
  const int sheetNumber = kind == tkPeakFit ? 2 : 3;
  std::unique_ptr<TTblTextExtractor> extractor;
  // The filter decides which columns count; only the listed filter uses the order kept in the
  // preferences.
  switch (kind == tkPeakFit ? PeakFitFilter : CompTableFilter) {
    case tfAllColumns: extractor = std::make_unique<TTblTextExtractor>(book.get(), sheetNumber); break;
    case tfVisibleColumns: extractor = std::make_unique<TVisColExtractor>(book.get(), sheetNumber); break;
    case tfListedColumns:
      extractor = std::make_unique<TEnumeratedColExtractor>(book.get(), sheetNumber, pref.columns);
      break;
    default: com::fail("AddTableObj: invalid table filter selected");
  }
  const int columns = extractor->GetColCount();
  if (columns == 0) return;
  TGenericTable table(this, static_cast<unsigned>(columns));
  table.setFont(QFontOf(pref.font));
  table.SetTextColour(QColourOf(pref.font.colour));
  table.FillFromExtractor(*extractor);
  // A single row counts as an empty table.
  if (table.getRowCount() < 2) return;
  const QByteArray picture = table.RenderToPicture();
  const CDevCoord screen;
  const int width = screen.PixelsToTwipsX(table.GetWidth());
  const int height = screen.PixelsToTwipsY(table.GetHeight());
  sheet::ObjectPosition place = PixelToRC(width, height, PeakFitPref.centre, PeakFitPref.top);
  const int id = Wkbk1Book.objCreatePicture(place, picture.toStdString());
  // Measures the box as it came out on the sheet, in whole twips, and centres it again by that
  // size.
  const TwipsBox measured = RCToTwips(place);
  place =
      PixelToRC(measured.right - measured.left, measured.bottom - measured.top, PeakFitPref.centre, PeakFitPref.top);
  Wkbk1Book.objSetPos(id, place);
  if (id <= 0) return;
  Wkbk1Book.objSetSelection(id);
  sheet::SheetObject& box = Wkbk1Book.object(id);
  // RemoveTableBoxes finds the boxes by these numbered names, so a box under another name would
  // stay in the stored workbook.
  box.name = tableName(NextTableNumber++);
  box.patternStyle = pref.backgroundMode == bmTransparent ? 0 : 1;
  if (Chart) {
    vb::Colour colour = static_cast<vb::Colour>(pref.backgroundColour);
    // The panel's colour is read once, now; a later change to the chart does not recolour the box.
    if (pref.backgroundMode == bmMatchChart) {
      com::ComPtr<IPanel> panel;
      COM_CHECK(Chart->get_Panel(panel.out()));
      ULONG panelColour = 0;
      COM_CHECK(panel->get_Color(&panelColour));
      colour = ui::colourNumber(ui::colourOf(static_cast<vb::Colour>(panelColour)));
    }
    box.patternForeground = static_cast<sheet::Colour>(colour);
    box.lineStyle = 0;
  }
  Wkbk1->refresh();
}

sheet::ObjectPosition TForm1::PixelToRC(int width, int height, int centre, int top) {
  return layoutor::PixelToRC(Wkbk1Book, width, height, centre, top);
}

TwipsBox TForm1::RCToTwips(const sheet::ObjectPosition& place) { return layoutor::RCToTwips(Wkbk1Book, place); }

QSize TForm1::ChartPictureExtent(const sheet::ObjectPosition& place) {
  const sheet::TwipsRect twips = sheet::positionTwips(Wkbk1Book.activeSheet(), place);
  const CDevCoord screen;
  // An inch has 1440 twips: 7200 twips at 96 pixels per inch make 480 pixels.
  return {static_cast<int>(int(twips.right - twips.left) * screen.LogPixelsX() / 1440),
          static_cast<int>(int(twips.bottom - twips.top) * screen.LogPixelsY() / 1440)};
}

QByteArray TForm1::ChartToPicture(ITChart* chart, int width, int height) {
  const std::shared_ptr<chart::Chart> model = chart::chartOf(chart);
  // No chart behind the interface, or an area without size, gives an empty picture.
  if (!model || width <= 0 || height <= 0) return {};
  return chart::chartPicture(*model, QSize(width, height));
}

// Redraws the chart at the size of its frame. An existing picture keeps its place and has only its
// content replaced; otherwise one is made at the default place and named, so that the next call
// finds it.
void TForm1::PlaceChartPicture(ITChart* chart) {
  const int id = Wkbk1Book.objNameToID(kChartPictureName);
  const sheet::ObjectPosition place = id > 0 ? Wkbk1Book.object(id).position : kDefaultChartPlace;
  const QSize extent = ChartPictureExtent(place);
  const std::string picture = ChartToPicture(chart, extent.width(), extent.height()).toStdString();
  if (id > 0) {
    Wkbk1Book.object(id).picture = picture;
  } else if (const int made = Wkbk1Book.objCreatePicture(place, picture); made > 0) {
    Wkbk1Book.object(made).name = kChartPictureName;
  }
  Wkbk1->refresh();
}

void TForm1::UpdateChartPicture() {
  // PlaceChartPicture would make a missing picture anew, so the test keeps one that was deleted
  // from the page from coming back.
  if (Chart && Wkbk1Book.objNameToID(kChartPictureName) > 0) PlaceChartPicture(Chart.get());
}

QByteArray TForm1::SheetToMetafile() {
  ToolBar1->setFocus();
  // Moves the active cell to the sheet's last row, away from the page's content, before the
  // picture is recorded; the scroll position stays.
  parkActiveCell(Wkbk1Book.maxRow(), Wkbk1Book.col(), false);
  return sheet::contentPicture(Wkbk1Book);
}

void TForm1::PrintPage(bool withDialog) {
  const QByteArray picture = SheetToMetafile();
  // Cancelling the setup dialog prints nothing.
  if (withDialog && !ui::printService().setUp()) return;
  // A device set on the form takes the place of the printer service.
  if (printDevice_) return printOn(*printDevice_, picture);
  const std::unique_ptr<QPrinter> printer = ui::printService().printer(false, windowTitle());
  if (!printer) return;
  ui::PrinterDevice device(*printer);
  printOn(device, picture);
}

// Placed by the margins and placements at its size on the screen, shrunk to the room between
// the margins when larger.
void TForm1::printOn(ui::PrintDevice& device, const QByteArray& picture) {
  const QSize frame = ui::recordedFrame(picture);
  if (frame.isEmpty()) com::fail("The page picture could not be read");
  const CDevCoord printer(device.paintDevice());
  // The picture's size in 0.01 mm, a unit of it a 96th of an inch, then in printer pixels per axis.
  int width = printer.HundredthsMmToPixelsX(MulDiv(frame.width(), 2540, ui::kPictureUnitsPerInch));
  // A frame 960 units high is 960 × 2540 / 96 = 25400 hundredths of a millimetre, or 254 mm.
  int height = printer.HundredthsMmToPixelsY(MulDiv(frame.height(), 2540, ui::kPictureUnitsPerInch));
  // The margins are in hundredths of a millimetre, in the order left, top, right, bottom.
  const int left = printer.HundredthsMmToPixelsX(PageMargins[0]);
  const int top = printer.HundredthsMmToPixelsY(PageMargins[1]);
  const int right = printer.HundredthsMmToPixelsX(PageMargins[2]);
  const int bottom = printer.HundredthsMmToPixelsY(PageMargins[3]);
  const QRectF area = device.printableArea();
  const int pageWidth = static_cast<int>(area.width()), pageHeight = static_cast<int>(area.height());
  // One factor serves both axes, which keeps the proportions. With 4500 pixels of room for a width
  // of 6000 it is at most 0.75, and the 1.0 prevents enlarging.
  const double shrink =
      std::min({1.0, double(pageWidth - left - right) / width, double(pageHeight - top - bottom) / height});
  width = static_cast<int>(width * shrink);
  height = static_cast<int>(height * shrink);
  // Near and far sit against their margins; anything else is centred between them. On a page 5000
  // wide with margins of 400 and 200, a width of 3000 starts at 1100.
  const int x = HorzPlacement == plNear  ? left
                : HorzPlacement == plFar ? pageWidth - right - width
                                         : (pageWidth + left - right - width) / 2;
  const int y = VertPlacement == plNear  ? top
                : VertPlacement == plFar ? pageHeight - bottom - height
                                         : (pageHeight + top - bottom - height) / 2;
  ui::PrintJob job(device);
  try {
    job.begin(windowTitle());
    job.drawScaled(QRectF(job.toTwips(QPointF(x, y)), job.toTwips(QPointF(x + width, y + height))), frame,
                   [&](QPainter& painter) { ui::playPicture(painter, picture, QRectF(QPointF(0, 0), frame)); });
    job.end();
  } catch (...) {
    // A job that has begun is aborted before the error goes on to the caller; one that never
    // started needs nothing.
    if (job.active()) job.abort();
    throw;
  }
}

void TForm1::RemoveTableBoxes() {
  // Goes through every number given out so far; boxes deleted meanwhile are not found and are
  // skipped.
  for (int n = 1; n <= NextTableNumber; ++n) {
    const int id = Wkbk1Book.objNameToID(tableName(n));
    if (id < 1) continue;
    Wkbk1Book.objSetSelection(id);
    // The place has to be read before the object is deleted. With several boxes the highest number
    // decides, since each one overwrites the last.
    RememberTableBoxPlace(id);
    Wkbk1Book.objDelete(id);
  }
}

void TForm1::RememberTableBoxPlace(int id) {
  const TwipsBox box = RCToTwips(Wkbk1Book.object(id).position);
  // Rounds the middle to a whole twip: 1000 and 2001 give 1501.
  const int centre = static_cast<int>((box.left + box.right) * 0.5 + 0.5);
  // Both kinds of table share one place, whichever of them was on the page.
  for (TextBoxPref* pref : {&PeakFitPref, &CompTablePref}) {
    pref->centre = centre;
    pref->top = box.top;
  }
}

void TForm1::RunDesignerExecute() {
  sheet::launchDesigner(Wkbk1Book);
  // The designer may have resized the chart's frame or changed the data sheet, so the picture is
  // redrawn and the header values are written again.
  UpdateChartPicture();
  if (Viewer) FillSpectrumData(Wkbk1Book, Viewer.get());
  Wkbk1->refresh();
}

void TForm1::CopySheetExecute() {
  const QByteArray picture = SheetToMetafile();
  const QSize frame = ui::recordedFrame(picture);
  ui::clipboard::setPicture(
      frame, [&](QPainter& painter) { ui::playPicture(painter, picture, QRectF(QPointF(0, 0), frame)); });
}

void TForm1::GenPkfitTableExecute() {
  AddTableObj(tkPeakFit);
  // Keeps the scroll position, whereas ShowModal starts at the top of the page.
  parkActiveCell(kParkRow, 1, false);
}

void TForm1::GenCompTableExecute() {
  AddTableObj(tkComposition);
  parkActiveCell(kParkRow, 1, false);
}

void TForm1::RunChartEditorExecute() {
  if (!Chart) return;
  chart::editChart(Chart.get());
  // The page holds only a picture of the chart, which does not follow edits by itself.
  UpdateChartPicture();
}

void TForm1::ShowPrefDialogExecute() {
  const std::string iniPath = PrintHookIniPath();
  fs::IniFile ini = fs::IniFile::load(iniPath);
  TPagesDlg dialog(this, ini);
  // The dialog works on the loaded settings in memory, so leaving it without OK drops its changes.
  if (dialog.ShowModal() != ui::mrOK) return;
  ini.flush(iniPath);
  // New settings apply to tables added from now on; boxes already on the page keep their look.
  readTextBoxPrefs(ini);
}

// Deletes the stored workbook but leaves the open one as it is. The next form finds no file and
// keeps the built-in page.
void TForm1::ActRestoreDfltExecute() {
  const std::string path = defaultWorkbookPath();
  if (!std::filesystem::exists(path)) return;
  if (ui::dialogs().msgBox("Restore form to installation-time default?", ui::vbYesNo | ui::vbQuestion, "Layoutor") !=
      ui::vbYes)
    return;
  std::filesystem::remove(path);
  // Set only once the file is removed; it stops close() from storing the present workbook again.
  DefaultRestored = true;
}

}  // namespace layoutor
