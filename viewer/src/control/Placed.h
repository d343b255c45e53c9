#pragma once
// A child of a form named and placed in twips: left, top, width, height.
#include "ui/Twips.h"

namespace viewer {

template <class W>
W* placed(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width),
                      ui::twipsToPixels(height));
  return widget;
}

}  // namespace viewer
