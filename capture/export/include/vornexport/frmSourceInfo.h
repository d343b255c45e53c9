#pragma once
// "Review Source Information - EXPORTER": shows the experiment to export and asks for the
// regions and the format; each format button sets the state and hides the form.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <string>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vornexport {

class frmSourceInfo final : public ui::Form {
 public:
  frmSourceInfo();

  void prams(const std::string& state, const std::string& project, const std::string& experiment,
             const std::string& description);
  std::string FormatState() const { return state_; }
  // True while "All regions" is chosen.
  bool allRegions() const { return optRegAll[0]->isChecked(); }

  QGroupBox *fraSource, *fraRegions, *fraFormat;
  QLabel *lblSourcePrj, *lblSourceExp, *lblSourceDesc;
  ui::TextBox *txtSourcePrj, *txtSourceExp, *txtSourceDesc;
  std::array<QRadioButton*, 2> optRegAll;
  QPushButton *cmdCancel, *cmdVamas, *cmdExcel, *cmdFake;

 private:
  void choose(const char* state);

  std::string state_ = "exit";
};

}  // namespace vornexport
