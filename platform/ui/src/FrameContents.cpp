/*
 * Asks the style where a group box leaves room for its contents, given its title and frame.
 */
#include "ui/FrameContents.h"

#include <QStyleOptionGroupBox>

namespace ui {

QRect frameContents(const QGroupBox& frame) {
  QStyleOptionGroupBox option;
  option.initFrom(&frame);
  option.text = frame.title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  return frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &frame);
}

}  // namespace ui
