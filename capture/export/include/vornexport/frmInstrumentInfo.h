#pragma once
// "Instrument Information ": asks once for the institution and the instrument model that VAMAS
// exports carry. Cancel (also the cancel key) leaves the state "exit"; Next closes the form.
#include <QLabel>
#include <QPushButton>
#include <string>
#include <utility>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vornexport {

class frmInstrumentInfo final : public ui::Form {
 public:
  frmInstrumentInfo();

  // A third argument of old is not taken.
  void Pram(const std::string &institution, const std::string &model);
  // "exit" when Cancel was pressed, else empty.
  std::string cancelstate() const { return state_; }
  // The institution's and the model's texts as last typed.
  std::pair<std::string, std::string> results() const { return {institution_, model_}; }

  QLabel *Label1, *lblInstitution, *lblModel;
  ui::TextBox *txtInstitution, *txtModel;
  QPushButton *cmdCancel, *cmdNext;

 private:
  std::string state_;
  std::string institution_, model_;
};

}  // namespace vornexport
