/*
 * Loads and saves the window layout as text values under the current user's key. Numbers count
 * only when the whole text parses, so a damaged value comes back empty rather than half read.
 * Registry exceptions are swallowed in both directions, so the layout can never keep the window
 * from opening or closing.
 */
#include "WindowLayout.h"

#include <cstdio>
#include <exception>
#include <string>

#include "registry/Key.h"

namespace setup {
namespace {

constexpr const char* kLayoutKey = "Software\\Corvane\\TarnexSetup";

std::optional<int> wholeNumber(const std::optional<std::string>& text) {
  int value = 0, used = 0;
  // %n stores the characters consumed, which must equal the length: "240px" converts 240 but uses
  // 3 of 5 characters and is refused.
  if (!text || std::sscanf(text->c_str(), "%d%n", &value, &used) != 1 || used != static_cast<int>(text->size()))
    return std::nullopt;
  return value;
}

std::optional<WindowLayout::Position> position(const std::optional<std::string>& text) {
  WindowLayout::Position p{};
  int used = 0;
  if (!text || std::sscanf(text->c_str(), "%d,%d,%d,%d%n", &p.left, &p.top, &p.width, &p.height, &used) != 4 ||
      used != static_cast<int>(text->size()))
    return std::nullopt;
  return p;
}

}  // namespace

WindowLayout LoadWindowLayout() {
  WindowLayout layout;
  try {
    // The result is filled field by field, so an exception midway still returns the values read
    // before it.
    const registry::Key key = registry::Key::create(HKEY_CURRENT_USER, kLayoutKey);
    layout.form = position(key.readString("FormPosition"));
    layout.controlPanelWidth = wholeNumber(key.readString("ControlPanelWidth"));
    layout.acquisitionChartHeight = wholeNumber(key.readString("AcquisitionChartHeight"));
    layout.v1ParamsTableHeight = wholeNumber(key.readString("V1ParamsTableHeight"));
  } catch (const std::exception&) {}
  return layout;
}

void SaveWindowLayout(const WindowLayout::Position& form, int controlPanelWidth, int acquisitionChartHeight,
                      int v1ParamsTableHeight) {
  try {
    registry::Key key = registry::Key::create(HKEY_CURRENT_USER, kLayoutKey);
    // Four numbers of at most 11 characters, three commas and the zero need 48 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", form.left, form.top, form.width, form.height);
    key.writeString("FormPosition", text);
    key.writeString("ControlPanelWidth", std::to_string(controlPanelWidth));
    key.writeString("AcquisitionChartHeight", std::to_string(acquisitionChartHeight));
    key.writeString("V1ParamsTableHeight", std::to_string(v1ParamsTableHeight));
  } catch (const std::exception&) {}
}

}  // namespace setup
