// Hostile old-format files imported through ImportSpectra, as the import program does.
// The input holds up to 16 files separated by the byte 0x1E: the first is the data file,
// each further one n is both region file n and cycle file n beside it, so every layout
// and depth profiles are reached.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "spectrelcore/ZuziviFile.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "testing/TempMachineRoot.h"

namespace {

namespace stdfs = std::filesystem;

constexpr char kFileSeparator = '\x1E';
constexpr unsigned kMaxFiles = 16;

void write(const stdfs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the files of the input into a fresh folder; returns the data file.
stdfs::path writeFiles(const stdfs::path& folder, std::string_view input) {
  stdfs::remove_all(folder);
  stdfs::create_directories(folder / "input");
  const stdfs::path dataFile = folder / "input.mrs";
  for (unsigned number = 0; number < kMaxFiles; ++number) {
    const std::size_t end = input.find(kFileSeparator);
    const std::string_view bytes = input.substr(0, end);
    if (number == 0) {
      write(dataFile, bytes);
    } else {
      write(zuzivi::RegionFilePath(folder / "input", number), bytes);
      write(zuzivi::CycleFilePath(folder / "input", number), bytes);
    }
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return dataFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static const com::ComPtr<IDataReductionEngine> engine = [] {
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    return com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  }();
  const stdfs::path file =
      writeFiles(machineRoot.path() / "import", std::string_view(reinterpret_cast<const char*>(data), size));
  com::ComPtr<IEDoc> doc;
  engine->ImportSpectra(com::Bstr(file.string()), FileTypeUnspecified, doc.out());
  com::takeErrorInfo();
  return 0;
}
