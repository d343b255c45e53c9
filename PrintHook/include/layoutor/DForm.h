#pragma once
// "Layoutor": the designer form. Its body is the print workbook Wkbk1, a page on sheet 1 with
// the chart picture "Chart1" and the table text boxes "Pktbl%d", and the header values on
// sheet 2. It loads the page from the default workbook and saves it when it closes, keeps its
// bounds and the text boxes' settings in the settings file, and restyles the chart from the
// chart-settings file while it is open, giving every captured property back when it closes.
#include <QAction>
#include <QByteArray>
#include <QToolBar>
#include <array>
#include <cstdint>

#include "com/Com.h"
#include "interfaces/TeeChart.h"
#include "layoutor/PropSettings.h"
#include "layoutor/SheetPlace.h"
#include "layoutor/TextBoxPref.h"
#include "sheet/Book.h"
#include "sheet/qt/SheetView.h"
#include "ui/ModalForm.h"
#include "ui/Printing.h"

namespace layoutor {

enum TableKind { tkPeakFit = 0, tkComposition = 1 };
enum TableFilter : std::uint8_t { tfAllColumns = 0, tfVisibleColumns = 1, tfListedColumns = 2 };
enum Placement : std::uint8_t { plNear = 0, plFar = 1, plCentre = 2 };

inline constexpr const char* kChartPictureName = "Chart1";
inline constexpr const char* kFormSection = "Form";

// The page as installed: "Presentation" and "SpectrumData" with their cells, names and "Chart1".
sheet::Book BuiltInPage();

class TForm1 : public ui::ModalForm {
 public:
  explicit TForm1(QWidget* owner = nullptr);
  ~TForm1() override;

  void SetChart(ITChart* chart);
  void SetViewer(com::ComPtr<IDispatch> viewer) { Viewer = std::move(viewer); }
  void SetComptbl(com::ComPtr<IDispatch> comptbl) { Comptbl = std::move(comptbl); }
  // Makes the box of the composition sheet shown when its auto generation is on, moves the
  // active cell off the page and shows the form.
  int ShowModal();

  // The composition control's workbook; null when it answers no object.
  com::ComPtr<IDispatch> GetCompBook();
  void AddTableObj(int kind);
  sheet::ObjectPosition PixelToRC(int width, int height, int centre, int top);
  TwipsBox RCToTwips(const sheet::ObjectPosition& place);
  QSize ChartPictureExtent(const sheet::ObjectPosition& place);
  // The chart laid out at that pixel size, drawn through its own painter as a vector picture
  // (ui/VectorPicture.h); empty when none is made.
  QByteArray ChartToPicture(ITChart* chart, int width, int height);
  // Places the chart's picture in "Chart1", made at (0, 5, 10, 22) when the page has none.
  void PlaceChartPicture(ITChart* chart);
  void UpdateChartPicture();
  // The page's content as a vector picture, as the workbook draws it for print: no headings,
  // no editing cursor; the active cell is left at MaxRow.
  QByteArray SheetToMetafile();
  // Through the print service: after the print dialog, or where the last print went.
  void PrintPage(bool withDialog);
  void RemoveTableBoxes();
  void RememberTableBoxPlace(int id);
  void LoadDefaultWorkbook();
  void SaveDefaultWorkbook();
  void RestoreChart();

  void RunDesignerExecute();
  void CopySheetExecute();
  void PrintSheetExecute() { PrintPage(false); }
  void ActPrintDlgExecute() { PrintPage(true); }
  void GenPkfitTableExecute();
  void GenCompTableExecute();
  void RunChartEditorExecute();
  void ShowPrefDialogExecute();
  void ActRestoreDfltExecute();

  // Prints there instead of the printer while set (tests).
  void setPrintDevice(ui::PrintDevice* device) { printDevice_ = device; }

  sheet::Book Wkbk1Book;
  sheet::SheetView* Wkbk1;
  QToolBar* ToolBar1;
  QAction *RunDesigner, *PrintSheet, *ActPrintDlg, *CopySheet, *GenPkfitTable, *GenCompTable, *ShowPrefDialog,
      *ActRestoreDflt, *RunChartEditor, *ShowHelp;

  TextBoxPref PeakFitPref{kPeakFitSection};
  TextBoxPref CompTablePref{kCompTableSection};
  std::uint8_t PeakFitFilter = tfListedColumns;
  std::uint8_t CompTableFilter = tfListedColumns;
  com::ComPtr<ITChart> Chart;
  com::ComPtr<IDispatch> Viewer;
  com::ComPtr<IDispatch> Comptbl;
  int NextTableNumber = 1;
  bool ChartSettingsApplied = false;
  PH_PropSettings::TChartSettings CapturedChartSettings;
  PH_PropSettings::TChartSettings PrintChartSettings;
  std::array<int, 4> PageMargins{2500, 3000, 2500, 2500};  // left, top, right, bottom, 0.01 mm
  std::uint8_t HorzPlacement = plCentre;
  std::uint8_t VertPlacement = plNear;
  bool DefaultRestored = false;

 private:
  QAction* addAction(const char* name, const char* label, const char* hint, void (TForm1::*handler)());
  void printOn(ui::PrintDevice& device, const QByteArray& picture);
  void readBounds(const fs::IniFile& ini);
  void readTextBoxPrefs(const fs::IniFile& ini);
  // Without a place of their own the table boxes go below the page's composition heading.
  void placeBoxesBelowHeading();
  // The active cell moved off the page while the view keeps showing the page: from its start,
  // or where it was.
  void parkActiveCell(int row, int col, bool showPageStart);
  void close();
  int activeCompSheet(IDispatch* book);

  ui::PrintDevice* printDevice_ = nullptr;
};

}  // namespace layoutor
