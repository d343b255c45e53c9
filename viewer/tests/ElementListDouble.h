/*
 * Takes the place of the element list in tests: calls land in public fields instead of on screen,
 * shifts and energies in call order, so a test can compare them afterwards.
 */
#pragma once
// A recording element identification window, registered as "frmElementList".
#include <QCheckBox>
#include <vector>

#include "ElementList.h"
#include "ui/Form.h"

namespace viewer::test {

class ElementListDouble : public ui::Form, public ElementListWindow {
 public:
  ElementListDouble() : ui::Form("frmElementList"), addThird_(new QCheckBox("Pin Middle Position", this)) {
    addThird_->setChecked(true);
  }
  com::ComPtr<IPeak> pk() override { return peak; }
  void setPk(IPeak* value) override { peak = value; }
  void setBeShift(double shift) override { shifts.push_back(shift); }
  void calcOffset() override { ++offsets; }
  void ClearIDs() override { ++clears; }
  // Drops only the peak; the recorded shifts, energies and counts stay.
  void ResetDialog() override { peak = nullptr; }
  void FillElBtn(double energy, const VARIANT&) override { filled.push_back(energy); }
  QCheckBox& AddThird() override { return *addThird_; }

  com::ComPtr<IPeak> peak;
  std::vector<double> shifts;
  std::vector<double> filled;
  int offsets = 0;
  int clears = 0;

 private:
  // A child of this form, so Qt deletes it with the window.
  QCheckBox* addThird_;
};

}  // namespace viewer::test
