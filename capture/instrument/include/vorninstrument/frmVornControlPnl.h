#pragma once
// " Vorn Control Panel": works the instrument by hand outside scripts (X-ray source, aperture,
// flood gun, ion gun) and acquires one scanned or unscanned region into a dataset of its own,
// shown live on its chart with a cursor read-out and the detector window's marks.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <optional>

#include "chart/ChartWidget.h"
#include "com/ComPtr.h"
#include "com/Variant.h"
#include "interfaces/Spectrel.h"
#include "interfaces/TarnexController.h"
#include "ui/Form.h"
#include "ui/TextBox.h"
#include "ui/Timer.h"
#include "controllerclient/DetectorEventSink.h"

namespace vorninstrument {

class InstrumentHostPort;

// What the panel keeps across its openings in one program run.
struct PanelVariables {
  long espot = 0;
  double centerBe = 0;
  long countArg = 0;
  com::ComPtr<ISpectrumDataset> panelDataset;
  std::optional<long> cursorIndex;
};

class frmVornControlPnl final : public ui::Form {
 public:
  explicit frmVornControlPnl(InstrumentHostPort& host);
  ~frmVornControlPnl() override;

  static PanelVariables kept;

  QCheckBox *chkFloodG, *chkIonG, *chkXrayOperate, *chkScan;
  QComboBox *cboAperture, *cboSpot, *cboRes, *cboAcqt;
  ui::TextBox *txtCBE, *txtTime, *txtScans, *txtWW, *txtEvstp;
  QLabel *lblCBE, *lblSpot, *lblRes, *lblScanTime, *lblWW, *lblStep, *lblAcqt, *Label2;
  QPushButton *cmdStart, *cmdStop, *cmdClose;
  QGroupBox *fmScans, *fmCountRate;
  QLabel *ScanIndicator, *lblCountRate;
  ui::Timer Timer1;
  chart::ChartWidget* TChart1;

  short scanMode() const { return scanMode_; }
  long countArg() const { return kept.countArg; }
  long pointCount() const { return pointCount_; }
  double lowBe() const { return lowBe_; }
  long correctionFlags() const { return flgSig_ + flgHlin_ + flgDither_; }
  com::ComPtr<ISpectrometerController> spectrometer() const { return spectrometer_; }

  // The handlers, as the controls run them.
  void cmdStart_Click();
  void cmdStop_Click();
  void cmdClose_Click();
  void Timer1_Timer();
  void chkScan_Click();

 protected:
  void formLoad() override;
  void formUnload() override;

 private:
  void readSpotType();
  void fillSpots();
  void readInstrument();
  void readFlags();
  void connectHandlers();
  // Runs a handler; a failure is shown as "Error in <name> handler: " and its text.
  void guarded(const char* name, const std::function<void()>& handler);

  void txtCBE_LostFocus();
  void cboSpot_LostFocus();
  void cboRes_LostFocus();
  void txtScans_LostFocus();
  void txtWW_LostFocus();
  void txtEvstp_LostFocus();
  void cboAcqt_LostFocus();
  void txtTime_LostFocus();
  void cboAperture_Click();
  void chkXrayOperate_Click();
  void chkFloodG_Click();
  void chkIonG_Click();
  void ReadPanelParameters();
  void showScanTime();
  long dwellMs() const;
  void setScanBoxes(bool scanned);

  void beginAccumulation();
  void endOwnAcquisition(bool enableSwitches);
  void onHalfScanComplete(long halfScanCount, const VARIANT& buffer);
  void onSpectrumComplete();
  void StoreFinalSpectrum(const std::vector<LONG>& counts);
  void putCount(long index, LONG count);
  void afterDraw(chart::ChartCanvas& canvas);
  void mouseMove(int x, int y);
  long acquisitionMode() const;

  InstrumentHostPort& host_;
  com::ComPtr<ISpectrometerController> spectrometer_;
  com::ComPtr<controllerclient::DetectorEventSink> events_;
  short scanMode_ = 0;
  double windowWidth_ = 20;
  double lowBe_ = 0;
  double evStep_ = 1;
  long pointCount_ = 21;
  long resIndex_ = 0;
  long flgSig_ = 0, flgHlin_ = 0, flgDither_ = 0;
  std::array<double, 5> detWidthByRes_{};
  std::vector<LONG> panelBuffer_;
  double windowLowBe_ = 0;
  double windowHighBe_ = 0;
  bool ownAcquisition_ = false;
};

}  // namespace vorninstrument
