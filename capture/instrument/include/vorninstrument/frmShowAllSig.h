#pragma once
// "Signature History Dialog": the signature file in use and every history copy, one curve
// each, the legend naming "Current" and the copies' modification times.
#include <QPushButton>
#include <string>
#include <vector>

#include "chart/ChartWidget.h"
#include "ui/Form.h"

namespace vorninstrument {

class frmShowAllSig final : public ui::Form {
 public:
  frmShowAllSig();

  chart::ChartWidget* Gctl;
  QPushButton* Closebtn;
  // One legend text a series, in series order.
  std::vector<std::string> legendTexts;

 protected:
  void formLoad() override;
};

}  // namespace vorninstrument
