// Hostile old-format files imported through ImportSpectra, as the import program does.
// The input holds up to 16 files separated by the byte 0x1E: the first is the data file,
// each further one n is both region file n and cycle file n beside it, so every layout
// and depth profiles are reached. Every date it gives is within the date range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "spectrelcore/ZuziviFile.h"
#include "com/Com.h"
#include "com/Date.h"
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

// Every date the import gives is one a date holds, so that what shows or exports it can.
void checkDates(IEDoc* doc) {
  DATE date = 0;
  if (SUCCEEDED(doc->get_DocDate(&date)) && !com::isDateInRange(date)) std::abort();
  com::ComPtr<IDatasetCollection> datasets;
  LONG count = 0;
  if (FAILED(doc->get_Datasets(datasets.out())) || FAILED(datasets->get_Count(&count))) return;
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<ISpectrumDataset> dataset;
    if (FAILED(datasets->get_Item(com::Variant(i), dataset.out()))) continue;
    DATE end = 0, start = 0;
    dataset->get_EndTime(&end);
    dataset->get_StartTime(&start);
    if (!com::isDateInRange(end) || !com::isDateInRange(start)) std::abort();
  }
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
  if (doc) checkDates(doc.get());
  return 0;
}
