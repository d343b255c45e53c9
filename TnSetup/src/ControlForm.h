#pragma once
// The setup form: the control panel on the left and five pages (Acquisition, Configuration,
// DetectorWidth, DAC, V1 Curves) on the right, bound to a spectrometer controller. It holds
// what the pages share: the controller, the detector event sink and the two state codes.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DetectorEventSink.h"
#include "ScanRecord.h"
#include "V1Manager.h"
#include "interfaces/Spectrel.h"
#include "sheet/Book.h"
#include "ui/ModalForm.h"
#include "ui/Timer.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QWidget;

namespace chart {
class ChartWidget;
}
namespace sheet {
class SheetView;
}
namespace ui {
class PageControl;
}

namespace setup {

enum SpState { ST_IDLE = 0, ST_ACCUMULATING = 1 };
enum ProcState { SP_NONE = 0, SP_DETECTOR_WIDTH = 1, SP_DAC = 2, SP_V1_CURVES = 3 };

// The form's workbooks, made before its window and ended after it, which shows them.
struct SetupFormBooks {
  sheet::Book panel_, dataBook_, configBook_, acqTimeBook_, v1ParamsBook_;
};

class TSpControllerForm : private SetupFormBooks, public ui::ModalForm {
 public:
  enum Page { PageAcquisition, PageConfiguration, PageDetectorWidth, PageDAC, PageV1Curves };

  TSpControllerForm();
  ~TSpControllerForm() override;

  // Binds the form to a controller whose driver is open; null or a closed driver leaves it unbound.
  void SetController(ISpectrometerController* controller);

  ISpectrometerController* Spectrometer() const { return spectrometer_.get(); }
  sheet::Book& ControlPanel() { return panel_; }
  ui::PageControl& PageControl1() { return *pages_; }
  chart::ChartWidget& Chart1() { return *chart1_; }
  QWidget& PanelControl() { return *panelControl_; }
  QWidget& SheetV1Params();
  // The page that holds Chart1 now.
  Page ChartPage() const;
  // The Configuration page: fills the sheet from the configurator's registry values; writes
  // it back and re-initialises the controller, true when it stored.
  void FillConfigurationSheet();
  bool CommitConfigurationSheet();
  void BtnCfgRefreshClick();
  void BtnCfgCommitClick();
  sheet::Book& SheetCfg() { return configBook_; }
  ISpectrometerConfigurator* Configurator() const { return configurator_.get(); }
  bool configurationModified() const { return configurationModified_; }

  // Spectrometer operations of the control panel; each raises its failure with a text.
  void SetResolution(int resolution);
  void SetBindingEnergy(double energy);
  void SetV0(double value);
  void SetV1(double value);
  // The energies of the detector's 128 channels at that energy and resolution (1 to 5).
  void ShowChannelEnergies(double energy, int resolution);
  void ReadDetectorOnce();
  void DetectorReadComplete(LONG resultCode, const VARIANT& buffer, LONG readId);
  // Copies the points accumulated since the last poll into the chart, the sheet and ScanRecord.
  void PollNewData();
  // Shows `count` new points of the run from data point `start` on (point k is chart point
  // npts - 1 - k and sheet row 4 + k) and keeps them in ScanRecord; points outside the
  // record are dropped.
  void StoreNewPoints(const LONG* values, LONG count, LONG start);

  // The control panel's handlers while no accumulation runs. A click raises what its
  // operation raises: a calibration pressing a button gets the error; the panel's own
  // events show it.
  void SheetControlPanelEndEdit(std::string& text, bool& cancel);
  void SheetControlPanelObjClick(const std::string& name, int id);
  void SheetControlPanelObjValueChanged(const std::string& name, int id);

  // Accumulation runs of the control panel.
  using TScanParams = setup::TScanParams;
  using TScanRecord = setup::TScanRecord;
  // Writes the request into the panel and loads ScanRecord with it.
  void PrepareAcquisition(TScanParams& params);
  void LoadScanRecord(const TScanParams& params);
  void ResetScanRecord();
  // Starts a run from the panel's values; a refused start raises and leaves the panel idle.
  void StartPanelAccumulation();
  void StopPanelAccumulation();
  void PrepareSpectrumDisplay(double low, double step, int n);
  void PanelSpectrumComplete();
  void PanelDetectorFailure();
  void PanelStopClick(const std::string& name, int id);
  void PanelPauseChanged(const std::string& name, int id);
  void PanelRefuseEdit(std::string& text, bool& cancel);
  // Shows the point nearest the pointer's column in the chart's title.
  void Chart1MouseMove(int shift, int x, int y);

  sheet::Book& DataSheet() { return dataBook_; }
  ui::Timer& Timer1() { return timer1_; }
  DetectorEventSink& EventSink() { return *sink_; }
  TScanRecord ScanRecord;
  // What the detector-failure question calls to stop the running accumulation.
  std::function<void()> currentStopRoutine;

  // The V1 Curves page.
  V1CurveManager& V1Manager() { return *v1Manager_; }
  sheet::Book& V1ParamsBook() { return v1ParamsBook_; }
  sheet::SheetView& V1SheetView() { return *v1SheetView_; }
  QPlainTextEdit& MemoV1() { return *memoV1_; }
  chart::ChartWidget& ChartV1() { return *chartV1_; }
  QProgressBar& BarV1CountRate() { return *barV1CountRate_; }
  QLabel& CountRateLabel() { return *countRate_; }

  // Calibrations: a run clears the abort flag at its start and returns to idle at its end
  // (ClearAbortFlagAndReturnToIdleWhenDone); each spectrum is an accumulation of the panel.
  enum class Calibration { DAC, DetectorWidth };
  // Stops the panel's accumulation, restores the idle handlers, both start buttons and the
  // states; the abort flag stays.
  void ReturnToIdle();
  // Accumulates one spectrum into ScanRecord, logging `announcement` after the preparation:
  // true when complete, false after a user abort (the detector-width calibration raises
  // "User abort" instead). A refused start, a failed fetch or a stopped accumulation raises.
  bool AcquireCalibrationSpectrum(TScanParams& params, Calibration calibration, const std::string& announcement = {});
  void CalibrationSpectrumComplete();
  void ControlPanelAbortClick(const std::string& name, int id);
  void ConfirmDacAbort();
  void ConfirmDetectorWidthAbort();
  // The DAC page: the start button's handler while it reads "Start", and the procedure.
  void BtnDACStartClick();
  void RunDacCalibration();
  QPushButton& BtnDACStart() { return *btnDACStart_; }
  QPushButton& BtnDtWdStart() { return *btnDtWdStart_; }
  QPlainTextEdit& MemoDAC() { return *memoDac_; }
  QPlainTextEdit& MemoDetCalib() { return *memoDetCalib_; }
  // When set, the DAC calibration takes each line's fitted binding energy from it in place
  // of the search and fit of the spectrum in ScanRecord.
  std::function<double(const TScanRecord&)> DacFittedEnergy;

  // The DetectorWidth page: widths and pass energies of resolutions 2 to 4 from the Au 4f
  // doublet, resolutions 1 and 5 derived from resolution 2.
  void BtnDtWdStartClick();
  bool CalibrateDetectorWidths();
  bool CalibrateResolution(int resBase0, int seconds);
  bool CalibrateDetectorWidth(int resBase0, int seconds, double& be4f7, double& be4f5);
  double AdjustPassEnergy(int resBase0, double be4f7, double be4f5);
  void ScanForPassEnergy(int resBase0, int scans);
  void GetDetectorCalibration(int resBase0, double& width, double constants[3]);
  void SetDetectorCalibration(int resBase0, double width, const double constants[3], bool logErrors);
  int GetAccumulationTime(int resBase0, int row);
  void LoadMaxPeChange();
  // One acquisition of the Au 4f region: true with the doublet's energies when the abort flag
  // is clear; raises on a user abort or when fewer than two peaks are found.
  bool MeasureAuDoublet(TScanParams& params, double& be4f7, double& be4f5);
  sheet::Book& SheetAcqTime() { return acqTimeBook_; }
  // When set, a doublet measurement takes the pair's energies (4f7, 4f5) from it in place of
  // the search and fit of the spectrum in ScanRecord; none stands for fewer than two peaks.
  std::function<std::optional<std::pair<double, double>>(const TScanRecord&)> AuMeasuredEnergies;

  SpState spState = ST_IDLE;
  ProcState procState = SP_NONE;
  bool abortFlag = false;
  double MaxPeChange[5] = {0.1, 0.1, 0.2, 0.4, 0.1};

  // A close while a procedure runs inside one of the form's handlers takes effect when the
  // procedure has ended.
  class RunningProcedure {
   public:
    explicit RunningProcedure(TSpControllerForm& form) : form_(form) { ++form_.proceduresRunning_; }
    ~RunningProcedure();
    RunningProcedure(const RunningProcedure&) = delete;
    RunningProcedure& operator=(const RunningProcedure&) = delete;

   private:
    TSpControllerForm& form_;
  };

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildPages();
  void buildConfigurationPage();
  void SheetCfgEndEdit();
  void buildCalibrationPage(Page page, const char* splitterName, const char* panelName, QWidget* content);
  void buildV1Page();
  void FormCreate();
  void FitAcqTimeSheet();
  void PageControl1Change(int index);
  void applyLayout();
  void SaveWindowLayout();
  void designDataSheet();
  void installIdleHandlers();
  void installRunHandlers();
  void BeginPanelAccumulation();
  // Shows the panel's objects as a run (true) or the idle panel has them.
  void showRunObjects(bool running);
  EnumAcquisitionMode acquisitionMode();
  // Sends an accessory setting; a refusal is shown and the object set back to `state`.
  void sendSetting(int id, const std::function<void()>& send, const std::function<int()>& state);
  void pause(bool on);
  // Sets an object to `value` without acting on the change.
  void setBack(int id, int value);
  void calibrationLog(Calibration calibration, const std::string& line);
  // The calibration's start button turns into its abort button and procState names it.
  void enterCalibration(Calibration calibration);
  // One Cu line of a DAC pass: its fitted binding energy, or none after a user abort.
  std::optional<double> measureDacLine(TScanParams& params, IDataReductionEngine& engine, double lowBe, int scans,
                                       const std::string& announcement, const std::string& notFound);
  void scaleDacConstant(const std::string& name, double ratio);
  // WriteToRegistry, then each of WriteErrors logged under a heading; returns their texts.
  std::vector<std::string> commitConfiguration(Calibration calibration);
  void designAcqTimeSheet();
  // A 20 eV, 128-point request with the X-rays on, at the detector's dwell and aperture.
  TScanParams calibrationRequest(int resBase0, bool scanned);
  TScanParams auRequest(int resBase0, bool scanned);
  void storeConfigurationValue(const std::string& name, const com::Variant& value);
  double configurationReal(const std::string& name);
  long configurationInteger(const std::string& name);

  com::ComPtr<ISpectrometerController> spectrometer_;
  com::ComPtr<ISpectrometerConfigurator> configurator_;
  com::ComPtr<DetectorEventSink> sink_;
  QPushButton* btnDACStart_ = nullptr;
  QPushButton* btnDtWdStart_ = nullptr;
  std::function<void()> dacStartClick_;
  std::function<void()> dtWdStartClick_;
  QPlainTextEdit* memoDac_ = nullptr;
  QPlainTextEdit* memoDetCalib_ = nullptr;
  // Why the awaited calibration spectrum cannot come; empty while it may.
  std::string calibrationFailure_;
  // A detector failure was reported during the calibration spectrum.
  bool detectorFailed_ = false;
  std::unique_ptr<V1CurveManager> v1Manager_;
  ui::Timer timer1_;
  ui::PageControl* pages_ = nullptr;
  QWidget* panelControl_ = nullptr;
  sheet::SheetView* panelView_ = nullptr;
  chart::ChartWidget* chart1_ = nullptr;
  QSplitter* splitter1_ = nullptr;
  QWidget* commitButton_ = nullptr;
  bool configurationModified_ = false;
  DWORD accumulationStart_ = 0;
  QSplitter* v1Splitter_ = nullptr;
  sheet::SheetView* v1SheetView_ = nullptr;
  QPlainTextEdit* memoV1_ = nullptr;
  chart::ChartWidget* chartV1_ = nullptr;
  QProgressBar* barV1CountRate_ = nullptr;
  QLabel* countRate_ = nullptr;
  QSplitter* chartSplitters_[5] = {};
  int proceduresRunning_ = 0;
  std::optional<int> pendingClose_;
  int previousPage_ = PageAcquisition;
  bool changingBack_ = false;
  bool layoutApplied_ = false;
  int controlPanelWidth_ = 369;
  int chartHeight_ = 247;
  int v1TableHeight_ = 376;
};

}  // namespace setup
