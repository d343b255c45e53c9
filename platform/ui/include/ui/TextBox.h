#pragma once
// A one-line text box with MaxLength (0: no limit) and a lock: a locked box is read-only
// with a light cyan back colour, an unlocked one has the window background.
#include <QLineEdit>

#include "vb/Colours.h"

namespace ui {

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent = nullptr);

  int maxLength() const;
  void setMaxLength(int length);
  bool locked() const { return isReadOnly(); }
  void setLocked(bool locked);
  vb::Colour backColour() const { return backColour_; }

  static constexpr vb::Colour kLockedColour = 16777152;

 private:
  void setBackColour(vb::Colour colour);

  vb::Colour backColour_ = vb::vbWindowBackground;
};

}  // namespace ui
