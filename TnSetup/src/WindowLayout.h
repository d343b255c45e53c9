#pragma once
// The setup window's layout as the user left it, kept under
// HKEY_CURRENT_USER\Software\Corvane\TarnexSetup as four string values.
#include <optional>

namespace setup {

struct WindowLayout {
  struct Position {
    int left, top, width, height;
  };
  std::optional<Position> form;
  std::optional<int> controlPanelWidth;
  std::optional<int> acquisitionChartHeight;
  std::optional<int> v1ParamsTableHeight;
};

// The values stored that are string values parsing whole; the others are left empty.
WindowLayout LoadWindowLayout();
// Writes all four; a key that cannot be made is passed over.
void SaveWindowLayout(const WindowLayout::Position& form, int controlPanelWidth, int acquisitionChartHeight,
                      int v1ParamsTableHeight);

}  // namespace setup
