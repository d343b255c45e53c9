/*
 * Offers small conversions on variants, a table of sixteen named colours, and writes to property
 * lists. The two rounding helpers treat Null as 0 and give a default variant for what cannot
 * become a number. The colour functions share one table, so the name, index and value of a colour
 * stay matched. The property writers report a failed call as false.
 */
#include "viewer/Helpers.h"

#include <array>
#include <cmath>

namespace viewer {
namespace {

struct PaletteEntry {
  const char* name;
  std::int32_t colour;
};

// Red sits in the low byte and blue in the third, so rgb(0, 0, 128) is 8388608.
constexpr std::int32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The position in the table is the colour's index, so reordering the entries changes which index
// each name has.
constexpr std::array<PaletteEntry, 16> kPalette{{{"Black", rgb(0, 0, 0)},
                                                 {"Blue", rgb(0, 0, 128)},
                                                 {"Green", rgb(0, 128, 0)},
                                                 {"Cyan", rgb(0, 128, 128)},
                                                 {"Red", rgb(128, 0, 0)},
                                                 {"Magenta", rgb(128, 0, 128)},
                                                 {"Yellow", rgb(128, 128, 0)},
                                                 {"White", rgb(192, 192, 192)},
                                                 {"Gray", rgb(128, 128, 128)},
                                                 {"Light Blue", rgb(0, 0, 255)},
                                                 {"Light Green", rgb(0, 255, 0)},
                                                 {"Light Cyan", rgb(0, 255, 255)},
                                                 {"Light Red", rgb(255, 0, 0)},
                                                 {"Light Magenta", rgb(255, 0, 255)},
                                                 {"Light Yellow", rgb(255, 255, 0)},
                                                 {"Light White", rgb(255, 255, 255)}}};

// The value as a number, or nothing when it cannot be taken as one.
bool asNumber(const VARIANT& value, double& number) {
  com::Variant converted;
  if (FAILED(com::Variant(value).tryChange(VT_R8, converted))) return com::withErrorInfoCleared(false);
  number = converted.dblVal;
  return true;
}

bool isNull(const VARIANT& value) { return com::Variant(value).isNull(); }

}  // namespace

com::Variant Round2(const VARIANT& value) {
  if (isNull(value)) return com::Variant(0.0);
  double v = 0;
  if (!asNumber(value, v)) return {};
  // Halves go up, also below zero: 0.125 gives 0.13 and -0.125 gives -0.12.
  return com::Variant(std::floor(v * 100 + 0.5) / 100);
}

com::Variant IntPlus1(const VARIANT& value) {
  if (isNull(value)) return com::Variant(0.0);
  double v = 0;
  if (!asNumber(value, v)) return {};
  // A whole number still moves on by one: 2 gives 3, and -1.5 gives -1.
  return com::Variant(std::floor(v) + 1);
}

com::Variant Max(const VARIANT& a, const VARIANT& b) {
  const com::Variant first(a), second(b);
  double x = 0, y = 0;
  const bool texts = first.type() == VT_BSTR && second.type() == VT_BSTR;
  // Two strings compare as text, so "9" beats "10"; other pairs compare as numbers if both
  // convert, else as text. Equal values give the second.
  const bool greater = !texts && asNumber(a, x) && asNumber(b, y) ? x > y : first.toString() > second.toString();
  return greater ? first : second;
}

// Indexes outside 1 to 15 fall back to entry 0, Black.
std::string QBColorName(std::int16_t index) { return kPalette[index >= 1 && index <= 15 ? index : 0].name; }

std::int16_t QBColorIndex(std::string_view name) {
  for (std::size_t i = 0; i < kPalette.size(); ++i)
    if (name == kPalette[i].name) return static_cast<std::int16_t>(i);
  // An unknown name gives 0, the same answer as Black; the match is case-sensitive.
  return 0;
}

std::int32_t QBColorValue(std::int16_t index) { return kPalette[index >= 0 && index <= 15 ? index : 0].colour; }

std::string IfEmpty(const VARIANT& value, std::string_view fallback) {
  const com::Variant v(value);
  if (v.isEmpty()) return std::string(fallback);
  const std::string text = v.toString();
  return text.empty() ? std::string(fallback) : text;
}

bool SetProperty(IPropertyList* list, const VARIANT& name, const com::Variant& value) {
  const com::Variant key(name);
  if (!list || key.isEmpty() || key.isNull() || key.isMissing()) return false;
  com::Variant text;
  if (FAILED(key.tryChange(VT_BSTR, text))) return com::withErrorInfoCleared(false);
  const std::string keyText = text.toString();
  if (keyText.empty()) return false;
  com::Variant existing;
  // A key already in the list is overwritten with put_Item; only a new one goes through Add.
  if (TryGetProperty(list, keyText, existing))
    return com::withErrorInfoCleared(SUCCEEDED(list->put_Item(com::Variant(keyText), value)));
  return com::withErrorInfoCleared(SUCCEEDED(list->Add(com::Bstr(keyText), value)));
}

bool PutElseAdd(IPropertyList* list, std::string_view name, const com::Variant& value) {
  if (!list) return false;
  // Tries the overwrite first and takes its failure as a sign that the name must be added.
  if (SUCCEEDED(list->put_Item(com::Variant(name), value))) return true;
  return com::withErrorInfoCleared(SUCCEEDED(list->Add(com::Bstr(name), value)));
}

}  // namespace viewer
