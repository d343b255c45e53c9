#pragma once
// What the operator cannot read of a form's captions in the machine's fonts.
#include <QWidget>
#include <string>
#include <vector>

namespace ui::testing {

// The visible labels, buttons, options and tab strips inside `form` whose text does not fit their
// width in their font, or that a visible sibling covers, each told with its name and widths.
std::vector<std::string> clippedCaptions(const QWidget& form);

}  // namespace ui::testing
