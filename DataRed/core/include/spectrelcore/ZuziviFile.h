#pragma once
// What the import of the old instrument data files reads besides the block structure:
// the file kind, time stamps, region names and file names, and composition entries.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectrelcore/Datafile.h"

namespace zuzivi {

enum class FileKind { MultiRegion = 0, DepthProfile = 2, Neither = 3 };

// The kind a file's first header announces.
FileKind KindOfHeader(const std::vector<std::string>& firstHeader);

struct TimeStamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "Tue Jan 2 14:05:09 1996" or "Tue 1/2/1996"; none when the text is not a valid time stamp
// or lies outside the years 100 to 9999 that a date holds (a two-digit year stays two-digit).
std::optional<TimeStamp> ParseTimeStamp(std::string_view text);

// "Reg" with the first "region" value down the block's first-child chain, else with number.
std::string RegionName(const DataControlBlock& region, int number);

// dir/<number in upper-case hexadecimal>.reg
std::filesystem::path RegionFilePath(const std::filesystem::path& dir, unsigned number);
// dir/<number in lower-case hexadecimal>.mrs
std::filesystem::path CycleFilePath(const std::filesystem::path& dir, unsigned number);
// The hexadecimal number a file name starts with.
std::optional<unsigned> HexPrefix(std::string_view fileName);

// A depth profile's colour for a region, index taken modulo the table's 14 entries.
std::int32_t DepthProfileColor(unsigned index);

// "C 1s": element symbol and orbital name of the old atomic number and orbital codes.
std::string LineName(int atomicNumber, int orbitalCode);

struct CompositionEntry {
  float be = 0, area = 0;
  bool multFlag = false;
  std::int32_t lowBEIndex = 0, highBEIndex = 0, midBEIndex = 0;
  float sensitivityFactor = 0;
  int atomicNumber = 0, orbitalCode = 0;
  bool hasDisplayName = false;
  std::string displayName;
  float srcEnergy = 0, sensFactorExp = 0;
  bool shirleyBackground = false;
};

// One entry line of a composition table, with the defaults of a short line filled in;
// none for a line of fewer than twelve values.
std::optional<CompositionEntry> ParseCompositionEntry(std::string_view line, double referenceEnergy);

}  // namespace zuzivi
