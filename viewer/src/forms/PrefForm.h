#pragma once
// "User Preferences": the line colours of backgrounds and peaks, the grid increments of the
// two axes, whole-number energy labels, spectrum alignment, end-point averaging and the
// hot-spot size, kept in the program database and the configuration key.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdint>
#include <memory>

#include "ViewerLink.h"
#include "chart/Chart.h"
#include "ui/Form.h"

namespace viewer {

class PrefForm : public ui::Form {
 public:
  PrefForm();

  void setGsc(const ViewerLink& control) { control_ = control; }
  void setGSControl(std::shared_ptr<chart::Chart> chart) { chart_ = std::move(chart); }

  QTabWidget& tabs() { return *tabs_; }
  QLineEdit& lefttxt() { return *left_; }
  QLineEdit& Bottomtxt() { return *bottom_; }
  QCheckBox& rndchk() { return *rounding_; }
  QCheckBox& chkResample() { return *resample_; }
  QLineEdit& AVGtxt() { return *average_; }
  QLineEdit& hspottxt() { return *hotspot_; }
  QPushButton& BGLineC() { return *backgroundButton_; }
  QPushButton& PeakLineCmd() { return *peakButton_; }
  QPushButton& ApplyBtn() { return *apply_; }
  QPushButton& CancelBtn() { return *exit_; }
  std::int32_t backgroundColour() const { return background_; }
  std::int32_t peakColour() const { return peak_; }

  void apply();

 protected:
  void formLoad() override;

 private:
  void chooseColour(std::int32_t& colour, QLabel& swatch);
  void paint(QLabel& swatch, std::int32_t colour);
  // The increment of an axis field, storing it; none (after the message) for a bad field.
  std::optional<double> axisField(QLineEdit& field, const char* key, const char* message);

  ViewerLink control_;
  std::shared_ptr<chart::Chart> chart_;
  QTabWidget* tabs_;
  QLabel* backgroundSwatch_;
  QLabel* peakSwatch_;
  QPushButton* backgroundButton_;
  QPushButton* peakButton_;
  QLineEdit* left_;
  QLineEdit* bottom_;
  QCheckBox* rounding_;
  QCheckBox* resample_;
  QLineEdit* average_;
  QLineEdit* hotspot_;
  QPushButton* apply_;
  QPushButton* exit_;
  std::int32_t background_ = 65535;
  std::int32_t peak_ = 255;
};

// Shows the shared form modeless, then gives it the control and its chart.
void showPrefForm(const ViewerLink& control, std::shared_ptr<chart::Chart> chart, QWidget* owner);

}  // namespace viewer
