// Hostile project databases scanned by the index for one experiment and whole, with the upgrade
// and repair before it; the input is described in serializetesting/ScanFuzzDatabase.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MdbIndexObject.h"
#include "dao/Automation.h"
#include "serializetesting/ScanFuzzDatabase.h"
#include "testing/TempMachineRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static dao::DBEngine engine;
  const std::filesystem::path file = machineRoot.path() / "scan.mdb";
  serialize::fuzz::writeScanDatabase(engine, file, std::string_view(reinterpret_cast<const char*>(data), size),
                                     std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb");
  // One experiment first, on the database as the document control opens it, then the whole file.
  try {
    auto opened = engine.OpenDatabase(file.string());
    auto experiment = com::make<serialize::MdbIndexObject>();
    com::ComPtr<_MdbIndex>(experiment.get())
        ->ScanExperiment(dao::automationOf(opened).get(), com::Bstr("P"), com::Bstr("E"));
    com::takeErrorInfo();
    opened->Close();
  } catch (const std::exception&) {
    // A file the engine cannot open.
  }
  auto index = com::make<serialize::MdbIndexObject>();
  com::ComPtr<_MdbIndex> scanner(index.get());
  scanner->ScanFile(com::Bstr(file.string()));
  com::takeErrorInfo();
  return 0;
}
