/*
 * Turns the quick-print settings into lines of quoted items and back. Two tables pair each key
 * with a member of the settings, and both the writer and the reader walk them, so a new setting
 * needs a table row and a member but no new branch. Loading and saving only add the file access
 * around this text form.
 */
#include "QPrintSettings.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "fs/FindCaseInsensitive.h"
#include "fs/ReplaceFile.h"
#include "vb/WriteItems.h"

namespace analysis {
namespace {

constexpr const char* kFileName = "QPrint.ini";

struct Flag {
  const char* key;
  bool QPrintSettings::*member;
};

struct Text {
  const char* key;
  std::string QPrintSettings::*member;
};

constexpr Flag kFlags[] = {
    {"[Company Header]", &QPrintSettings::companyHeader},
    {"[Spectrum Data]", &QPrintSettings::spectrumData},
    {"[Spectrum Graphic]", &QPrintSettings::spectrumGraphic},
    {"[Spectrum Parms]", &QPrintSettings::spectrumParms},
};

constexpr Text kTexts[] = {
    {"[Company Name]", &QPrintSettings::companyName},
    {"[Info Line 1]", &QPrintSettings::infoLine1},
    {"[Info Line 2]", &QPrintSettings::infoLine2},
};

// Keys must match exactly, case included. Of duplicate lines the last one wins, so "No" after
// "Yes" clears the flag again.
void apply(QPrintSettings& settings, const std::string& key, const std::string& value) {
  for (const Flag& flag : kFlags)
    if (key == flag.key) settings.*flag.member = value == "Yes";
  for (const Text& text : kTexts)
    if (key == text.key) settings.*text.member = value;
}

}  // namespace

std::string QPrintText(const QPrintSettings& settings) {
  std::string out;
  for (const Flag& flag : kFlags)
    out += vb::writeItemLine({std::string(flag.key), std::string(settings.*flag.member ? "Yes" : "No")});
  for (const Text& text : kTexts) out += vb::writeItemLine({std::string(text.key), settings.*text.member});
  return out;
}

QPrintSettings ReadQPrintText(std::string_view text) {
  QPrintSettings settings;
  std::size_t start = 0;
  while (start < text.size()) {
    // Either character ends a piece: "a\r\nb" is read as "a", an empty piece and "b".
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // The try stands inside the loop so that a line which throws loses only itself and the
    // settings read so far remain.
    try {
      const std::vector<vb::WriteItem> items = vb::readItems(text.substr(start, end - start));
      if (items.size() == 2) {
        const auto* key = std::get_if<std::string>(&items[0]);
        const auto* value = std::get_if<std::string>(&items[1]);
        if (key && value) apply(settings, *key, *value);
      }
    } catch (const std::exception&) {}
    // Without a final line end, end is text.size(), so start passes it and the loop stops.
    start = end + 1;
  }
  return settings;
}

std::filesystem::path QPrintFile(const std::filesystem::path& folder) {
  return fs::findCaseInsensitive(folder / kFileName);
}

QPrintSettings LoadQPrint(const std::filesystem::path& folder) {
  std::ifstream file(QPrintFile(folder), std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return ReadQPrintText(text.str());
}

void SaveQPrint(const std::filesystem::path& folder, const QPrintSettings& settings) {
  fs::replaceFile(QPrintFile(folder), QPrintText(settings));
}

}  // namespace analysis
