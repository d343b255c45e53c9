/*
 * Looks up display units in two fixed tables, one for X, Y, Z and one for R, by list item or by
 * stored code. The pointers handed out refer to these tables and stay valid for the whole run.
 */
#include "vornstage/Units.h"

#include <span>

#include "ui/NoCase.h"

namespace vornstage {
namespace {

constexpr Unit kXyzUnits[] = {
    {"mm", "MM", MMS_MM, 2, false},
    {"inch", "IN", MMS_IN, 3, false},
    {"raw", "RAW", MMS_RAW, 0, false},
};

// "tilt" shares the raw measurement system because the axis still counts motor steps; the flag
// alone tells the two apart.
constexpr Unit kRUnits[] = {
    {"deg", "DEG", MMS_DEG, 1, false},
    {"raw", "RAW", MMS_RAW, 0, false},
    {"tilt", "TILT", MMS_RAW, 0, true},
};

// The member pointer picks the compared column, so one search serves both items and codes.
template <const char* Unit::*Field>
const Unit* find(std::span<const Unit> units, const std::string& text) {
  for (const Unit& unit : units)
    if (ui::equalNoCase(text, unit.*Field)) return &unit;
  return nullptr;
}

}  // namespace

const Unit* xyzUnitOfItem(const std::string& item) { return find<&Unit::item>(kXyzUnits, item); }
const Unit* rUnitOfItem(const std::string& item) { return find<&Unit::item>(kRUnits, item); }
const Unit* xyzUnitOfCode(const std::string& code) { return find<&Unit::code>(kXyzUnits, code); }
const Unit* rUnitOfCode(const std::string& code) { return find<&Unit::code>(kRUnits, code); }

}  // namespace vornstage
