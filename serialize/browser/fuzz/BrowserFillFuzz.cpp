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

namespace {

// A machine root with the workgroup, for the whole run.
struct Setting {
  Setting() { serialize::test::installTestWorkgroup(); }
  testing::TempMachineRoot machineRoot;
  dao::DBEngine engine;
};

void startApplication() {
  static int argc = 1;
  static char name[] = "BrowserFillFuzz";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication application(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setting setting;
  startApplication();
  // One browser keeps the workspace it obtained, as a host's browser does; each input is a
  // file of its own, the one before removed once the browser has let it go.
  static com::ComPtr<_PrjBrowse> control(com::make<serialize::PrjBrowseObject>().get());
  static int inputs = 0;
  const std::filesystem::path before = setting.machineRoot.path() / ("browse" + std::to_string(inputs) + ".mdb");
  const std::filesystem::path file = setting.machineRoot.path() / ("browse" + std::to_string(++inputs) + ".mdb");
  serialize::fuzz::writeScanDatabase(setting.engine, file, std::string_view(reinterpret_cast<const char*>(data), size),
                                     std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb");
  control->put_CurrentDatabase(com::Bstr(file.string()));
  com::takeErrorInfo();
  control->Refresh(VARIANT_TRUE);
  std::filesystem::remove(before);
  return 0;
}
