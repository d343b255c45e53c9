#pragma once
// "Joystick Map Setup": the three full-scale velocities and the Log curvature of the velocity
// mapper, on a private copy that reaches the mapper only on OK, with a preview of the Log curve.
#include <QWidget>
#include <string>

#include "helmrigcore/VelocityMapper.h"
#include "ui/ModalForm.h"

class QLineEdit;
class QPushButton;
class QSlider;

namespace helmrig {

// The Log curve of a copy of the mapper: the copy's mode becomes Log.
class LogPreview : public QWidget {
 public:
  LogPreview(TVelModeMapperBase& copy, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TVelModeMapperBase& copy_;
};

// Draws the copy's Log curve on a painter's area of w + 1 by h + 1 pixels.
void PaintLogCurve(QPainter& painter, TVelModeMapperBase& copy, int w, int h);

// The number a velocity box holds: its whole text, finite, in the C locale; throws naming the text.
double VelocityText(const std::string& text);

class TSetupDlgForm : public ui::ModalForm {
 public:
  static constexpr double kLamdaMin = 0.00001;
  static constexpr double kLamdaSpan = 0.00099;

  explicit TSetupDlgForm(QWidget* owner);

  void load(const TVelModeMapper& mapper);
  void apply(TVelModeMapper& mapper) const;
  const TVelModeMapperBase& copy() const { return copy_; }

  QLineEdit* EditSlowParam;
  QLineEdit* EditFastParam;
  QLineEdit* EditLogParam;
  QSlider* barLamda;
  LogPreview* PaintBox1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void barLamdaChange(int position);
  // Gives the box's number to the copy; on error shows it, selects the text and keeps the focus.
  bool EditBoxExit(QLineEdit* box);
  void okClick();

  TVelModeMapperBase copy_;
  bool checking_ = false;
};

}  // namespace helmrig
