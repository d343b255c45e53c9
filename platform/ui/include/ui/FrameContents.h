#pragma once
// Where a frame's children stand: the frame less its title and border, as its style draws them.
#include <QGroupBox>

namespace ui {

QRect frameContents(const QGroupBox& frame);

}  // namespace ui
