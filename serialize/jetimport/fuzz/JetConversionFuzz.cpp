// Any bytes as a database file of Windows converted whole, as the reader's process does. The first
// byte picks the form of the rest: 0 to 2 a file of the Jet 3, Jet 4 or ACE engine (whose signature
// and version head it, filled up to whole pages); 3 to 5 changes to one of the real files of those
// engines, each a 4-byte offset (taken modulo the file's size), a length byte and that many bytes.
// The file is converted or refused as damaged.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "jetimport/JetConversion.h"
#include "testing/TempMachineRoot.h"

namespace {

struct Engine {
  const char* signature;
  char version;
  std::size_t page;
  const char* realFile;
};

const Engine engines[] = {{"Standard Jet DB", 0, 2048, "nwind.mdb"},
                          {"Standard Jet DB", 1, 4096, "DateTestDatabase.mdb"},
                          {"Standard ACE DB", 2, 4096, "ASampleDatabase.accdb"}};

std::string headed(const Engine& engine, std::string bytes) {
  std::string header("\x00\x01\x00\x00", 4);
  header += engine.signature;
  header += '\0';
  header.resize(0x14, '\0');
  header += engine.version;
  bytes.replace(0, std::min(bytes.size(), header.size()), header);
  bytes.resize(std::max<std::size_t>(2, (bytes.size() + engine.page - 1) / engine.page) * engine.page, '\0');
  return bytes;
}

const std::string& realFile(const Engine& engine) {
  static std::string files[std::size(engines)];
  std::string& bytes = files[&engine - engines];
  if (bytes.empty()) {
    std::ifstream in(std::filesystem::path(TARNEX_JET_FIXTURES) / engine.realFile, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  return bytes;
}

std::string changed(std::string bytes, const uint8_t* data, size_t size) {
  for (size_t at = 0; !bytes.empty() && at + 5 <= size;) {
    std::uint32_t offset;
    std::memcpy(&offset, data + at, sizeof offset);
    const std::size_t length = data[at + 4];
    at += 5;
    for (std::size_t i = 0; i < length && at < size; ++i, ++at)
      bytes[(offset + i) % bytes.size()] = static_cast<char>(data[at]);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testing::TempMachineRoot root;
  if (size < 1 || data[0] >= 2 * std::size(engines)) return 0;
  const Engine& engine = engines[data[0] % std::size(engines)];
  std::string bytes;
  if (data[0] < std::size(engines)) {
    bytes = headed(engine, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  } else {
    bytes = changed(realFile(engine), data + 1, size - 1);
    if (bytes.empty()) return 0;
  }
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
