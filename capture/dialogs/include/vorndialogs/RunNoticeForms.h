#pragma once
// The run's notices shown by the forms "frmWaitRes" and "frmMotorLimit".
#include "vorncore/RunNotices.h"

namespace vorndialogs {

class RunNoticeForms final : public vorncore::RunNotices {
 public:
  void showWaiting() override;
  void showMoving() override;
  bool waitingShown() const override;
  void closeWaiting() override;
  void showLimitReport(const std::string& text) override;
};

}  // namespace vorndialogs
