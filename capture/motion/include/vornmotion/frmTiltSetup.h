#pragma once
// "Tilt Setup": the support side and the take-off angle reference of the tilt stage. Option
// clicks change TiltCode at once; OK re-maps the shown position table to the new code, Cancel
// (and the close box) restores the code in force when the dialog opened. Opened from the
// motion panel, which it needs.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <string>

#include "ui/Form.h"

namespace vornmotion {

class frmMotion;

class frmTiltSetup final : public ui::Form {
 public:
  frmTiltSetup();

  QLabel *Label1, *Label2;
  QRadioButton *optSuptLf, *OptSuptRt, *optTOFn, *optTOFp;
  QPushButton *cmbOK, *cmbCancel;

 protected:
  void formLoad() override;
  void queryUnload(bool& cancel) override;

 private:
  void showCode(const std::string& code);
  void optionClicked();
  void ok();
  void cancel();

  std::string SavedTiltCode;
  bool closing_ = false;
};

// Keeps every row's tilt angle of the shown position table when the code changes: only
// while the panel shows R as "tilt"; the header's R unit becomes the current TiltCode.
void RemapTiltRows(frmMotion& panel, const std::string& oldCode, const std::string& newCode);

}  // namespace vornmotion
