#pragma once
// What a book tells its host. Any handler may be left empty or swapped at any time.
#include <functional>
#include <string>

namespace sheet {

struct BookEvents {
  // Before the user edits the active cell: the text the editor starts with; cancel keeps it closed.
  std::function<void(std::string& editText, bool& cancel)> startEdit;
  // The user finished typing: the text may be replaced; cancel leaves the cell as it was.
  std::function<void(std::string& text, bool& cancel)> endEdit;
  std::function<void()> selChange;
  std::function<void(int row, int col)> rightClick;
  std::function<void(int button, int shift, int x, int y)> mouseDown;
  // Clearing the key code keeps the book from handling the key.
  std::function<void(int& keyCode, int& shift)> keyDown;
  std::function<void(const std::string& name, int id)> objClick;
  std::function<void(const std::string& name, int id)> objValueChanged;
};

}  // namespace sheet
