#pragma once
// What sets one template editor apart from the others: its window, its type, the options of a new
// template, the boxes of its option optionSlots and the parts of the shared frame that it has.
#include <optional>
#include <string>
#include <vector>

#include "com/Variant.h"

namespace vorntemplates {

// A new template's option: caption = value.
struct NewOption {
  std::string caption;
  com::Variant value;
};

// The boxes of one option slot, bound to o<i>, ov<i> and s<i>. A hidden slot keeps its boxes bound.
struct Slot {
  enum class Value { Text, Choice, Absent };
  Value value = Value::Text;
  std::vector<std::string> choices = {};
  std::string choiceName = {};
  bool fixedFlag = true;
  bool shown = true;
};

enum class LockButton { Absent, Toggle, OneWay };
enum class WindowStyle { FixedDialog, Sizable, SizableDialog };

struct EditorKind {
  std::string form;
  std::string caption;
  std::string type;
  std::optional<std::string> newName;
  std::vector<NewOption> options;
  // Fixed flags 1 to n of a new template are set.
  int fixedFlags = 0;
  std::vector<Slot> optionSlots;
  LockButton lock = LockButton::Toggle;
  bool setAsDefault = false;
  // LastModified is set when a changed template is stored.
  bool stamps = false;
  // Delete refuses a template that script rows name.
  bool refusesInUse = false;
  // Paste refuses a name that any template already has.
  bool checksPasteName = false;
  // The caption boxes are read-only, also on an unlocked template.
  bool fixedCaptions = false;
  WindowStyle window = WindowStyle::FixedDialog;
};

// The ten editors; the depth-profile editor is "frmDepthProfile".
const std::vector<EditorKind>& editorKinds();
const EditorKind& editorKind(const std::string& form);

}  // namespace vorntemplates
