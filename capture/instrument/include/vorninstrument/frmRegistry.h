#pragma once
// "Capture Settings": the detector corrections and signature file, the X-ray source with its
// filter and spot controller, and the analyzer supply and lens, as stored in the registry.
// Update checks every entry before it writes the first value.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <array>

#include "ui/Form.h"
#include "ui/TabStrip.h"
#include "ui/TextBox.h"

namespace vorninstrument {

inline constexpr const char *kDriverKey = "SYSTEM\\CurrentControlSet\\Services\\acqdrv\\Acqdrv0\\Parameters";

class frmRegistry final : public ui::Form {
 public:
  frmRegistry();

  ui::TabStrip *TabStrip1;
  std::array<QFrame *, 3> Frame1;
  // Dither, Sig, HLin.
  std::array<QCheckBox *, 3> Check1;
  ui::TextBox *spathtxt, *txtRefEng, *txtFractNear, *txtFractFar;
  QComboBox *cmbSourceElem, *cmbFilter, *cmbSpotCont, *cmbSpecPw, *cmbLens;
  QLabel *lblSatName, *lblSatOffset, *lblSatAmp;
  QPushButton *UpdateBtn, *CancelBtn;

 protected:
  void formLoad() override;

 private:
  void showPanel();
  void chooseSource();
  void chooseFilter();
  void clearSatellites();
  void showFractions(bool kept);
  // Why Update cannot write, or empty.
  std::string refusal() const;
  void update();

  double nearFraction_ = 1;
  double farFraction_ = 1;
  bool satelliteConstants_ = false;
  std::string loadedRefEnergy_;
  short loadedSupplyType_ = 0;
  short loadedSupplyRange_ = 0;
};

}  // namespace vorninstrument
