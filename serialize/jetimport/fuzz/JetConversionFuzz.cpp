// Any bytes as a database file of Windows converted whole, as the reader's process does: the first
// byte picks the engine (Jet 3, Jet 4 or ACE), whose signature and version head the file, the rest is
// the file, filled up to whole pages. The file is converted or refused as damaged.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "jetimport/JetConversion.h"
#include "testing/TempMachineRoot.h"

namespace {

struct Engine {
  const char* signature;
  char version;
  std::size_t page;
};

const Engine engines[] = {{"Standard Jet DB", 0, 2048}, {"Standard Jet DB", 1, 4096}, {"Standard ACE DB", 2, 4096}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testing::TempMachineRoot root;
  if (size < 1) return 0;
  const Engine& engine = engines[data[0] % 3];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string header("\x00\x01\x00\x00", 4);
  header += engine.signature;
  header += '\0';
  header.resize(0x14, '\0');
  header += engine.version;
  bytes.replace(0, std::min(bytes.size(), header.size()), header);
  bytes.resize(std::max<std::size_t>(2, (bytes.size() + engine.page - 1) / engine.page) * engine.page, '\0');
  const auto file = root.path() / "fuzz.mdb";
  const auto work = root.path() / "work.mdb";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(work.string() + suffix, ignored);
  try {
    serialize::convertJetDatabaseHere(file, work, std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb");
  } catch (const mdb::JetReadError&) {}
  return 0;
}
