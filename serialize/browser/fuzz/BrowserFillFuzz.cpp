// The browser's fill over hostile project databases, the inputs of the index's fuzz target
// (serializetesting/ScanFuzzDatabase.h): it shows a tree or a box and never crashes.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PrjBrowseObject.h"
#include "serializetesting/ScanFuzzDatabase.h"
#include "serializetesting/TestWorkgroup.h"
#include "testing/TempMachineRoot.h"

#if defined(__SANITIZE_ADDRESS__)
#define BROWSER_FUZZ_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BROWSER_FUZZ_LSAN 1
#endif
#endif
#ifdef BROWSER_FUZZ_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt keeps for the whole run what it allocates when it first shows text (the font
// configuration among it); made before the inputs, it is not theirs to leak.
struct StartupAllocations {
#ifdef BROWSER_FUZZ_LSAN
  StartupAllocations() { __lsan_disable(); }
  ~StartupAllocations() { __lsan_enable(); }
#endif
};

void scan(const std::filesystem::path& file) {
  com::ComPtr<_MdbIndex> index = com::createObject<_MdbIndex>("Serdalon.MdbIndex");
  COM_CHECK(index->ScanFile(com::Bstr(file.string())));
}

// A machine root with the workgroup, and the files the inputs' databases are copied from,
// their tables upgraded once: that upgrade is the same for every input, and the index's own
// target fuzzes it on each. What depends on the rows is left to each input's scan: the old
// database keeps neither its relations nor a version, so every scan of it still upgrades,
// repairs the rows and relates the tables.
struct Setting {
  Setting() {
    serialize::test::installTestWorkgroup();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", bases.templateFile);
    scan(bases.templateFile);
    dao::runDdl(*engine.CreateDatabase(bases.oldFile.string()), serialize::test::legacyDatabaseDdl());
    scan(bases.oldFile);
    auto old = engine.OpenDatabase(bases.oldFile.string());
    while (old->Relations().Count() > 0) old->Relations().Delete(old->Relations().Item(0L)->Name());
    old->Properties().Delete("CorvaneDataVersion");
    old->Close();
  }
  testing::TempMachineRoot machineRoot;
  dao::DBEngine engine;
  serialize::fuzz::ScanBases bases{machineRoot.path() / "template.mdb", machineRoot.path() / "old.mdb"};
};

void startApplication() {
  static int argc = 1;
  static char name[] = "BrowserFillFuzz";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication application(argc, argv);
}

// One browser keeps the workspace it obtained, as a host's browser does.
_PrjBrowse& browser(const Setting& setting) {
  static com::ComPtr<_PrjBrowse> control = [&] {
    [[maybe_unused]] StartupAllocations startup;
    startApplication();
    com::ComPtr<_PrjBrowse> made(com::make<serialize::PrjBrowseObject>().get());
    made->put_CurrentDatabase(com::Bstr(setting.bases.templateFile.string()));
    made->Refresh(VARIANT_TRUE);
    made->put_CurrentDatabase(com::Bstr(""));
    return made;
  }();
  return *control;
}

Setting* setting = nullptr;
_PrjBrowse* control = nullptr;

}  // namespace

// The set-up is the run's, not its first input's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static Setting made;
  setting = &made;
  control = &browser(made);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input is a file of its own, the one before removed once the browser has let it go.
  static int inputs = 0;
  const std::filesystem::path before = setting->machineRoot.path() / ("browse" + std::to_string(inputs) + ".mdb");
  const std::filesystem::path file = setting->machineRoot.path() / ("browse" + std::to_string(++inputs) + ".mdb");
  serialize::fuzz::writeScanDatabase(setting->engine, file, std::string_view(reinterpret_cast<const char*>(data), size),
                                     setting->bases);
  control->put_CurrentDatabase(com::Bstr(file.string()));
  com::takeErrorInfo();
  control->Refresh(VARIANT_TRUE);
  std::filesystem::remove(before);
  return 0;
}
