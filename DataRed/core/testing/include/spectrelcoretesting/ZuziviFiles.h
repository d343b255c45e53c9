#pragma once
// Old-format data files written by hand: header blocks of "key=value" lines ended by "!",
// binary count arrays, region nodes with their composition tables, and the multi-region file
// that holds them as nodes.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace zuzivifiles {

inline std::string block(std::initializer_list<std::string> header, const std::string& payload = "") {
  std::string text;
  for (const std::string& line : header) text += line + "\r\n";
  return text + "!\r\n" + payload;
}

inline std::string counts(const std::vector<std::int32_t>& values) {
  std::string bytes(values.size() * 4, '\0');
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

inline std::string dataArray(const std::vector<std::int32_t>& values, bool withSize = true) {
  if (!withSize) return block({"type=3", "data=Data Array", "lo_be=280", "up_be=300"});
  return block({"type=3", "array_size=" + std::to_string(values.size()), "data=Data Array", "lo_be=280", "up_be=300"},
               counts(values));
}

// A region node: its acquisition keys, then any further children and the data array last.
inline std::string region(std::initializer_list<std::string> keys, const std::string& array, int extraChildren = 0,
                          const std::string& extra = "") {
  std::vector<std::string> header{"type=0", "head_count=" + std::to_string(1 + extraChildren), "data=Spectrum"};
  header.insert(header.end(), keys);
  std::string text;
  for (const std::string& line : header) text += line + "\r\n";
  return text + "!\r\n" + extra + array;
}

// one: how the group's and the entry's count of one is written.
inline std::string compositionTable(const std::string& entryLine, const std::string& one = "1") {
  return block({"type=0", "head_count=1", "data=Comp Table1"}) +
         block({"type=0", "head_count=" + one, "data=Comp Group"}) +
         block({"type=9", "line_count=" + one, "data=Comp Entry"}, entryLine + "\r\n");
}

inline const std::string kCarbonEntry = "1 284.5 1000 0 3 1 0 0 0 6 2 0";

inline std::string nodesFile(std::initializer_list<std::string> keys, const std::vector<std::string>& regions) {
  std::vector<std::string> header{"type=0", "head_count=1", "data=Multiple RegionS"};
  header.insert(header.end(), keys);
  std::string text;
  for (const std::string& line : header) text += line + "\r\n";
  text += "!\r\n" + block({"type=0", "head_count=" + std::to_string(regions.size())});
  for (const std::string& r : regions) text += r;
  return text;
}

}  // namespace zuzivifiles
