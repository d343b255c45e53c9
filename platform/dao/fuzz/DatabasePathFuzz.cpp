// Any bytes as the name of a database in a folder that holds "proj.mdb": a name opens only a
// file the folder lists under that name, letter case aside; any other is refused.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "dao/DBEngine.h"
#include "testing/TempMachineRoot.h"

namespace {

bool listed(const std::filesystem::path& folder, const std::string& name) {
  const auto same = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (std::ranges::equal(entry.path().filename().string(), name, same)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testing::TempMachineRoot root;
  static const std::filesystem::path folder = [] {
    std::filesystem::create_directories(root.path() / "db");
    dao::DBEngine::instance().CreateDatabase((root.path() / "db" / "proj.mdb").string())->Close();
    return root.path() / "db";
  }();
  std::string name(reinterpret_cast<const char*>(data), size);
  std::ranges::replace(name, '/', '_');  // a name within the folder
  try {
    auto db = dao::DBEngine::instance().OpenDatabase((folder / name).string(), false, true);
    if (!listed(folder, name)) std::abort();
    db->Close();
  } catch (const std::exception&) {}
  return 0;
}
