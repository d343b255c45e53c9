#pragma once
// What the user does in the composition book: typing into the few unlocked cells changes
// the areas and peaks behind the rows, selecting a row makes its object the viewer's current
// one, the pop-up menu deletes, rebuilds and stores the layout, Ctrl+C and Ctrl+V copy cell
// text, and the shift box shifts the current spectrum.
#include <string>

namespace viewer::comptbl {

class ComptblObject;

class CellEditing {
 public:
  enum PopupItem { kDelete = 0, kReCalc = 1, kSaveLayout = 2 };

  explicit CellEditing(ComptblObject& table) : table_(table) {}
  // Takes the book's edit, selection, mouse and key events.
  void connect();

  void endEdit(std::string& text, bool& cancel);
  void selectionChanged();
  void keyDown(int& keyCode, int& shift);
  void popup(int item);
  // The shift box's text, applied when its entry is completed.
  void shiftEntered();
  void CheckChemIDBoundries();

 private:
  void includeEdited(int sheet, int row, std::string& text);
  void lineEdited(int sheet, int row, std::string& text, const std::string& previous);
  void exponentEdited(int sheet, int row, const std::string& text);
  void deleteArea();
  void deleteGroup();

  ComptblObject& table_;
  bool editing_ = false;
  bool selecting_ = false;
  std::string clipText_;
};

}  // namespace viewer::comptbl
