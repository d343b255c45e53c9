#pragma once
// A control's place on a tool window, given in twips.
#include <QRect>

#include "ui/Twips.h"

namespace viewer {

inline QRect twips(int left, int top, int width, int height) {
  return {ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width), ui::twipsToPixels(height)};
}

}  // namespace viewer
