#pragma once
// "Tool Parameters" (frmToolParameters): the settings of the current spectrum tool, one frame
// per tool, the result's name and display, and "&Do It". One window shared by the tool modes;
// it loads the tool's stored preferences for a mode code and stores them when it unloads.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "ViewerLink.h"
#include "base/WinTypes.h"
#include "ui/Form.h"
#include "ui/OptionArray.h"

namespace viewer {

class ToolParametersForm : public ui::Form {
 public:
  static constexpr const char* kName = "frmToolParameters";

  ToolParametersForm();

  // Shows the mode's frame and loads the tool's stored preferences into the properties.
  void SetFormMode(const std::string& code);

  SHORT UseCaptureValues() const { return useCaptureValues_; }
  void setUseCaptureValues(SHORT value);
  SHORT FilterOn() const { return filterOn_; }
  void setFilterOn(SHORT value);
  double TrnNearPk() const { return trnNearPk_; }
  void setTrnNearPk(double value) { setTransmission(trnNearPk_, *txtNearPk_, value); }
  double TrnFarPk() const { return trnFarPk_; }
  void setTrnFarPk(double value) { setTransmission(trnFarPk_, *txtFarPk_, value); }
  SHORT RemoveOrig() const { return removeOrig_; }
  void setRemoveOrig(SHORT value);
  SHORT RemoveSec() const { return removeSec_; }
  void setRemoveSec(SHORT value);
  SHORT OldName() const { return oldName_; }
  void setOldName(SHORT value);
  const std::string& RegName() const { return regName_; }
  void setRegName(const std::string& value);
  LONG SmoothPoints() const { return smoothPoints_; }
  void setSmoothPoints(LONG value);
  SHORT SmoothStyle() const { return smoothStyle_; }
  void setSmoothStyle(SHORT value);
  const ViewerLink& ViewerCtl() const { return viewerCtl_; }
  void setViewerCtl(const ViewerLink& viewer) { viewerCtl_ = viewer; }
  bool EnteringAnotherToolMode() const { return enteringAnotherToolMode_; }
  void setEnteringAnotherToolMode(bool value) { enteringAnotherToolMode_ = value; }

  // The click of "&Do It": the points box is committed first; a refused box runs nothing.
  int subscribeExecute(std::function<void()> onClick);
  void unsubscribeExecute(int subscription) { executeSubscribers_.erase(subscription); }

  QGroupBox& fmAddMode() { return *frames_[0]; }
  QGroupBox& fmSubMode() { return *frames_[1]; }
  QGroupBox& fmInt() { return *frames_[2]; }
  QGroupBox& fmDiff() { return *frames_[3]; }
  QGroupBox& fmSmooth() { return *frames_[4]; }
  QGroupBox& fmSatPrams() { return *frames_[5]; }
  QRadioButton& optCapValues() { return *optCapValues_; }
  QRadioButton& optToolValues() { return *optToolValues_; }
  QCheckBox& chkFilterOn() { return *chkFilterOn_; }
  QLineEdit& txtNearPk() { return *txtNearPk_; }
  QLineEdit& txtFarPk() { return *txtFarPk_; }
  QRadioButton& OptLocation(int index) { return *location_.option(index); }
  QCheckBox& chkRemSource() { return *chkRemSource_; }
  QCheckBox& chkRemSecondary() { return *chkRemSecondary_; }
  QLineEdit& txtRegName() { return *txtRegName_; }
  QRadioButton& optSmooth(int index) { return *smooth_.option(index); }
  QLineEdit& txtSmoothPts() { return *txtSmoothPts_; }
  QPushButton& cmdExecute() { return *cmdExecute_; }

 protected:
  void formLoad() override;
  void formUnload() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setTransmission(double& property, QLineEdit& box, double value);
  void transmissionEdited(double& property, const QString& text);
  void capValuesClicked();
  void toolValuesClicked();
  void filterOnClicked();
  void locationClicked(int index);
  // Checks the points box when its text changed since the last check; false when it refused.
  bool commitSmoothPoints();
  void execute();
  void storePreferences();

  std::array<QGroupBox*, 6> frames_{};
  QRadioButton* optCapValues_;
  QRadioButton* optToolValues_;
  QCheckBox* chkFilterOn_;
  QLineEdit* txtNearPk_;
  QLineEdit* txtFarPk_;
  ui::OptionArray location_;
  QCheckBox* chkRemSource_;
  QCheckBox* chkRemSecondary_;
  QLineEdit* txtRegName_;
  ui::OptionArray smooth_;
  QLineEdit* txtSmoothPts_;
  QPushButton* cmdExecute_;

  SHORT useCaptureValues_ = 0;
  SHORT filterOn_ = 0;
  double trnNearPk_ = 0;
  double trnFarPk_ = 0;
  SHORT removeOrig_ = 0;
  SHORT removeSec_ = 0;
  SHORT oldName_ = 0;
  std::string regName_;
  LONG smoothPoints_ = 0;
  SHORT smoothStyle_ = 0;
  ViewerLink viewerCtl_;
  bool enteringAnotherToolMode_ = false;
  std::string mode_;
  bool pointsEdited_ = false;
  bool pointsAccepted_ = true;
  bool closedByOperator_ = false;
  std::map<int, std::function<void()>> executeSubscribers_;
  int nextSubscription_ = 0;
};

// The panel, loaded when it is not.
ToolParametersForm& toolParameters();
// The panel when it is loaded, else null.
ToolParametersForm* loadedToolParameters();

}  // namespace viewer
