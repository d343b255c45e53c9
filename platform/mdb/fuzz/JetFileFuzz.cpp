// Any bytes as a database file whose first page starts with a Jet 4 signature: the reader either
// reads every table whole or refuses the file with a JetReadError.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mdb/JetFile.h"
#include "testing/TempMachineRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testing::TempMachineRoot root;
  static const std::string header("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bytes.replace(0, std::min(bytes.size(), header.size()), header);
  const auto file = root.path() / "fuzz.mdb";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  try {
    mdb::JetFile jet(file);
    for (const mdb::JetTable& table : jet.tables()) jet.readRows(table, [](const mdb::JetRow&) { return true; });
  } catch (const mdb::JetReadError&) {}
  return 0;
}
