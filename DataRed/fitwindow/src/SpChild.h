#pragma once
// The interactive peak-fit window: the user places peaks on a region of the plot as boxes,
// sizes them with the mouse, edits and constrains their parameters in the peak table, fits
// them and keeps ("&Save") or discards the result.
#include <QPointer>
#include <map>
#include <memory>
#include <span>

#include "FitDialogs.h"
#include "spectrelfitwindow/InteractiveFit.h"
#include "PeakWindow.h"
#include "SpecWnd.h"
#include "spectrelcore/PeakModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableWidget;
class QTabWidget;

namespace ui {
class HintRouter;
}

namespace spectrel::fitwindow {

// Line shape of the peaks a user adds.
constexpr double kNewPeakWidth = 1.1;
constexpr double kNewPeakGaussPercent = 80.0;
constexpr double kNewPeakAsymmetryPercent = 0.0;
// Heights of the help page and the table panel below the plot.
constexpr int kHelpHeight = 110;
constexpr int kTableHeight = 200;

class TFormSpectrumChild : public ModalForm {
 public:
  enum class State { NoPlot, SpectrumShown, EditPeaks, DisplayPeaks, Fitting };

  TFormSpectrumChild();
  ~TFormSpectrumChild() override;

  void InstallPlot(TSpecWndX* plot);
  TSpecWndX* Plot() const { return plot_; }
  // Plot indices of the fit range and its background in dataset order; false without a plot or once peaks show.
  bool SetFitRegion(std::int32_t first, std::int32_t last, std::span<const std::int32_t> background);
  void ShowPeakTable();
  // The height the help page or the table takes below the plot, with the splitter's handle.
  int BottomHeight() const;
  void AddPeakBox(std::unique_ptr<PKFIT::Peak> peak);
  TPeakList* PeakList() const { return list_.get(); }
  State CurrentState() const { return state_; }
  // Model evaluations of the window's last fit, both stages; 0 before a fit has run or after one failed.
  long FitEvaluations() const { return fitEvaluations_; }
  PeakWindow* BoxOf(const PKFIT::Peak* peak) const;
  QRect PeakBoxRect(const PKFIT::Peak& peak) const;

  // Parts of the form.
  QRadioButton* RBEditMode;
  QRadioButton* RBDisplayMode;
  QPushButton* ButtonFit;
  QPushButton* BtnSaveFit;
  QPushButton* ButtonCancelTable;
  QLabel* HintBox;
  QWidget* PanelPkTable;
  QTabWidget* PageControl1;
  QTableWidget* StringGridPkTable;
  QListWidget* ListBoxCns;
  QLineEdit* InputEditor;
  QMenu* PopupPkWnd;
  QMenu* PkTablePopup;

  // Handlers of the form, of the table (PeakTable.cpp) and of the menus.
  void RBEditModeClick();
  void ButtonFitClick();
  void ShowDisplayMode();
  void ShowEditMode();
  void ShowFitMode();
  void SpecWndFirstMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void SpecWndMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void TMINamePkClick(PeakWindow& box);
  void TMIDeletePkClick(PeakWindow& box);

  void UpdatePeakRow(PKFIT::Peak& peak, int row);
  void FillPeakTable();
  int RowOfPeak(const PKFIT::Peak* peak) const;
  PKFIT::Peak* PeakOfRow(int row) const;
  void StringGridPkTableSelectCell(int column, int row);
  void StringGridPkTableMouseMove(QPoint point);
  void ListBoxCnsClick();
  void ListBoxCnsChange();
  void InputEditorExit();
  void PkTablePopupPopup(QPoint gridPoint);
  void DeleteRow1Click();
  void Deleteallpeaks1Click();
  void RemovePeakFromWindow(PKFIT::Peak* peak);
  void RemoveAllPeaks();
  void FixAll(PKFIT::ParamType type);
  void FloatAll(PKFIT::ParamType type);
  void ConstrainAll(PKFIT::ParamType type);
  void ConstrainParameter(int column, int row);

 private:
  struct PeakView {
    PeakWindow* box = nullptr;
    std::uint32_t column = 0;  // plot column of the peak's curve; 0 while it has none
  };
  class TableKeys;

  void BuildForm();
  void BuildTable();
  void BuildMenus();
  void RelayoutPlot();
  // Shows one of the help page and the table panel below the plot, the window growing to make room.
  void ShowBottom(QWidget* shown, QWidget* hidden, int shownHeight);
  void PlaceBox(PeakWindow& box, const PKFIT::Peak& peak);
  void ConstrainPeakBox(PeakWindow& box, QRect& proposed);
  void PeakBoxChanged(PeakWindow& box, bool resized);
  void BoxToPeak(const PeakWindow& box, PKFIT::Peak& peak, bool resized);
  void ShowPeakSum(const std::vector<std::int32_t>& sum);
  void FitProgress(TPeakList& list);
  void LeaveEditor();
  void HideListBox();
  void SetState(int column, int row, const char* text);
  std::string RowLabel(int row) const;
  double ClampedBe(double be) const;
  bool WithinLimits(PKFIT::ParamType type, double value) const;

  QSplitter* splitter_ = nullptr;
  TSpecWndX* plot_ = nullptr;
  State state_ = State::NoPlot;
  std::unique_ptr<TPeakList> list_;
  std::map<const PKFIT::Peak*, PeakView> views_;
  std::int32_t fitFirst_ = 0;
  std::uint32_t backgroundColumn_ = 0;
  std::uint32_t peakSumColumn_ = 0;
  QPoint tableClickPoint_;
  PKFIT::Peak* deleteRowPeak_ = nullptr;
  QPointer<PeakWindow> popupBox_;  // the box whose menu is open
  double interval_ = 1.5;
  double ratio_ = 0.5;
  long fitEvaluations_ = 0;
  bool updatingBoxes_ = false;
  bool inDisplayMode_ = false;
  bool arrowFlag_ = false;
  bool editCancelled_ = false;
  int listBoxCell_ = -1;  // column + row x column count
  int editorCell_ = -1;
  std::unique_ptr<ui::HintRouter> hints_;
  QObject* keys_ = nullptr;  // ends before the window's parts
};

// Gives the window its caption, plot, view and fit range.
void LoadFitWindow(TFormSpectrumChild& window, const FitWindowSetup& setup);
// Puts a group's peaks into the window; false when the user aborts on the ones refused.
bool SeedWindowFromGroup(TFormSpectrumChild& window, const std::vector<FitPeakInput>& peaks);

}  // namespace spectrel::fitwindow
