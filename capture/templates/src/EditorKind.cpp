/*
 * Builds the fixed list of editor descriptions that the shared template frame takes its window,
 * options and buttons from. Two builders, acquisition and setting, fill in what a group of kinds
 * has in common, and makeKinds then adjusts single kinds through kinds.back(), so an adjustment
 * has to stand directly after the push_back it belongs to. The depth-profile kind is filled in by
 * hand. The list is made once, on first use, and lookups by window name hand out references into
 * it.
 */
#include "vorntemplates/EditorKind.h"

#include <stdexcept>

#include "ui/NoCase.h"

namespace vorntemplates {
namespace {

using Options = std::vector<NewOption>;

// Default slots: a text value, a fixed-flag box, and shown.
std::vector<Slot> textSlots(int count) { return std::vector<Slot>(static_cast<std::size_t>(count)); }

// The members not named here keep their defaults, so a choice slot is shown and has a fixed-flag
// box.
Slot choice(std::vector<std::string> choices, std::string name = {}) {
  return {Slot::Value::Choice, std::move(choices), std::move(name)};
}

// A caption box alone.
Slot captionOnly() { return {Slot::Value::Absent, {}, {}, false}; }

// Differs from a default slot only in being invisible; it still has a text value and a fixed-flag
// box.
Slot hidden() {
  Slot slot;
  slot.shown = false;
  return slot;
}

// Assumes six options: six slots and six fixed flags are set whatever the size of the list, so a
// kind with fewer must correct both afterwards. The lock stays the default toggle.
EditorKind acquisition(std::string form, std::string caption, std::string type, Options options) {
  EditorKind kind;
  kind.form = std::move(form);
  kind.caption = std::move(caption);
  kind.type = std::move(type);
  kind.options = std::move(options);
  kind.fixedFlags = 6;
  kind.optionSlots = textSlots(6);
  kind.setAsDefault = true;
  kind.checksPasteName = true;
  return kind;
}

EditorKind setting(std::string form, std::string caption, std::string type, Options options,
                   std::vector<Slot> optionSlots) {
  EditorKind kind;
  kind.form = std::move(form);
  kind.caption = std::move(caption);
  kind.type = std::move(type);
  // The size has to be read before the next line moves the options away. Every option of a new
  // template is thereby fixed: four for Etch, two for the system kind.
  kind.fixedFlags = static_cast<int>(options.size());
  kind.options = std::move(options);
  kind.optionSlots = std::move(optionSlots);
  kind.stamps = true;
  kind.fixedCaptions = true;
  kind.window = WindowStyle::Sizable;
  return kind;
}

std::vector<EditorKind> makeKinds() {
  std::vector<EditorKind> kinds;
  // The starting energy shared by the first option of all five acquisition kinds.
  const com::Variant energy(285);
  kinds.push_back(acquisition("HiresDlg", "HiRes Scan Dialog", "ResHi",
                              {{"CBE", energy},
                               {"Window Width", 20},
                               {"Spot Size", 400},
                               {"Scans/Time", "0:15"},
                               {"Res#", 2},
                               {"EV/Step", 0.02}}));
  kinds.push_back(acquisition("HiSenDlg", "High Sensitivity Dialog", "HiSen",
                              {{"LBE", energy},
                               {"Window Width", 40},
                               {"Spot Size", 300},
                               {"Scans/Time", "01:00"},
                               {"Res#", 2},
                               {"EV/Step", 1}}));
  kinds.push_back(acquisition("Scanned", "Scanned Dialog", "Scanned",
                              {{"LBE", energy},
                               {"Window Width", 40},
                               {"Spot Size", 300},
                               {"Scans/Time", "01:00"},
                               {"Res#", 4},
                               {"EV/Step", 1}}));
  // Departs from the builder: no Set As Default, but a modification stamp.
  kinds.back().setAsDefault = false;
  kinds.back().stamps = true;
  kinds.push_back(acquisition("Survey", "Survey Dialog", "Survey",
                              {{"LBE", energy},
                               {"Window Width", 40},
                               {"Spot Size", 400},
                               {"Scans/Time", "00:15"},
                               {"Res#", 4},
                               {"EV/Step", 1}}));
  kinds.push_back(
      acquisition("UnScanned", "UnScanned Dialog", "UnScanned",
                  {{"CBE", energy}, {"Window Width", 20}, {"Spot Size", 800}, {"Scans/Time", "00:15"}, {"Res#", 4}}));
  // With five options instead of six, this kind starts with no fixed flags and its sixth slot is
  // hidden.
  kinds.back().fixedFlags = 0;
  kinds.back().optionSlots.back() = hidden();
  kinds.back().stamps = true;

  const std::vector<std::string> onOrOff = {"Continuous", "Off"};
  kinds.push_back(setting("Etch", "Etch Dialog", "Etch",
                          {{"Etch", "00:01:00"}, {"Emission", "0"}, {"Energy", "0"}, {"Rotation", "No"}},
                          {choice(onOrOff), Slot{}, Slot{}, Slot{}}));
  kinds.back().lock = LockButton::Absent;
  kinds.back().refusesInUse = true;
  // Two choice slots and four with a caption box alone make six slots, although only the first two
  // get an option and a flag.
  kinds.push_back(setting("frmSystem", "System Dialog", "System", {{"Aperture", "None"}, {"Interlock", "Off"}},
                          {choice({"None", "Fixed", "Both"}, "Aperture"), choice({"On", "Off"}, "Interlock"),
                           captionOnly(), captionOnly(), captionOnly(), captionOnly()}));
  kinds.back().lock = LockButton::Absent;
  kinds.back().refusesInUse = true;
  kinds.push_back(setting(
      "Netralizer", "Neutralizer Dialog", "Neutralizer", {{"Neutralizer", "Off"}, {"Emission", "0"}, {"Energy", "0"}},
      {choice(onOrOff), captionOnly(), captionOnly(), captionOnly(), captionOnly(), captionOnly()}));
  kinds.push_back(
      setting("IOControl", "System Dialog", "IOControl", {{"Aperture", "OFF"}, {"Interlock", "OFF"}}, textSlots(2)));
  // Keeps the two text slots and appends nine hidden ones.
  kinds.back().optionSlots.resize(11, hidden());
  // Takes back two of the builder's settings, the read-only captions and the sizable window; the
  // stamp stays.
  kinds.back().fixedCaptions = false;
  kinds.back().window = WindowStyle::FixedDialog;

  // Neither builder fits: eight slots, five options and a lock that works one way. It is also the
  // only kind with a name of its own for new templates.
  EditorKind depth;
  depth.form = "frmDepthProfile";
  depth.caption = "Depth Profile Dialog";
  depth.type = "Depth Profile";
  depth.newName = "New Template";
  depth.options = {{"Spot Size", 400}, {"Etch", 0}, {"Flood Gun", "off"}, {"Cycles", 1}, {"Rotate", "no"}};
  // One more than the options, so a new template's sixth flag is set although that slot has no
  // option yet.
  depth.fixedFlags = 6;
  depth.optionSlots = textSlots(8);
  depth.lock = LockButton::OneWay;
  depth.setAsDefault = true;
  depth.window = WindowStyle::SizableDialog;
  kinds.push_back(std::move(depth));
  return kinds;
}

}  // namespace

const std::vector<EditorKind>& editorKinds() {
  // A const static is neither changed nor moved after its creation, so a reference to a kind, such
  // as the one an editor keeps, stays valid while the program runs.
  static const std::vector<EditorKind> kinds = makeKinds();
  return kinds;
}

const EditorKind& editorKind(const std::string& form) {
  for (const EditorKind& kind : editorKinds())
    if (ui::equalNoCase(kind.form, form)) return kind;
  throw std::out_of_range("No template editor " + form);
}

}  // namespace vorntemplates
