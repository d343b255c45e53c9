#pragma once
// "Change Annotation Properties": caption, alignment, colour, angle, font, pitch and effects
// of an annotation, closed by "Delete" or "&Done".
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "interfaces/Spectrel.h"
#include "ui/Form.h"

namespace viewer {

class TextPropForm : public ui::Form {
 public:
  TextPropForm();

  QLineEdit& captionBox() { return *caption_; }
  QComboBox& alignmentBox() { return *alignment_; }
  QComboBox& colourBox() { return *colour_; }
  QComboBox& angleBox() { return *angle_; }
  QComboBox& fontBox() { return *font_; }
  QLineEdit& pitchBox() { return *pitch_; }
  QComboBox& effectsBox() { return *effects_; }
  QPushButton& deleteButton() { return *delete_; }
  QPushButton& doneButton() { return *done_; }
  // "Delete" closed the form.
  bool DeleteTrue = false;

  // Shows the annotation's values; a value no list names leaves its field as it is.
  void fill(IAnnotation& annotation);
  // Writes the fields back; a field that names nothing of its list leaves its value.
  void applyTo(IAnnotation& annotation);

 private:
  QLineEdit* caption_;
  QComboBox* alignment_;
  QComboBox* colour_;
  QComboBox* angle_;
  QComboBox* font_;
  QLineEdit* pitch_;
  QComboBox* effects_;
  QPushButton* delete_;
  QPushButton* done_;
};

}  // namespace viewer
