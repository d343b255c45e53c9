// Where the designer keeps its settings: the registry value, the viewer's folder, the machine root.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/MachineRoot.h"
#include "layoutor/Appdir.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace layoutor {
namespace {

constexpr const char* kConfiguration = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* kClsid = "{0A8D4E6B-3C59-4E21-9F53-7A4C2B1D9E01}";

// Sets up the two registry sources of the settings folder, the configured value and the viewer's
// registration.
class SettingsFolder : public testing::MachineRootTest {
 protected:
  std::string root() const { return machineRootPath().string(); }

  void setValue(const std::string& value) {
    registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration).writeString("PrintHookDirectory", value);
  }
  // A missing key and a missing value both come back as nullopt.
  std::optional<std::string> value() const {
    auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfiguration);
    return key ? key->readString("PrintHookDirectory") : std::nullopt;
  }
  // Follows the way COM finds a server: the ProgID's Clsid key leads to the class, whose
  // InprocServer32 default value is the library path.
  void registerViewer(const std::string& library) {
    registry::Key::create(HKEY_CLASSES_ROOT, "VornViewer.ViewCtl\\Clsid").writeString("", kClsid);
    registry::Key::create(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClsid + "\\InprocServer32")
        .writeString("", library);
  }
};

// "$" stands for the machine root.
std::string rooted(std::string text, const std::string& root) {
  // Replaces the first "$" only, which is enough because no case holds more than one.
  if (const auto at = text.find('$'); at != std::string::npos) text.replace(at, 1, root);
  return text;
}

// A value of "/" or nothing counts as unset. The viewer's path then loses its file name and one
// folder, so "$/Suite/Viewer/libVornViewer.so" gives "$/Suite"; when that leaves nothing, the
// machine root is used.
TEST_F(SettingsFolder, FollowsTheValueThenTheViewerThenTheMachineRoot) {
  const struct {
    const char* value;
    const char* viewer;
    const char* expected;
  } cases[] = {
      {"$/X/", "$/Suite/Viewer/libVornViewer.so", "$/X"},
      {"$/X", nullptr, "$/X"},
      {"/", "$/Suite/Viewer/libVornViewer.so", "$/Suite"},
      {"", "$/Suite/Viewer/libVornViewer.so", "$/Suite"},
      {"/", "$/Suite/Viewer//libVornViewer.so", "$/Suite"},
      {"/", "/libVornViewer.so", "$"},
      {"/", "/Viewer/libVornViewer.so", "$"},
      {"/", nullptr, "$"},
  };
  for (const auto& c : cases) {
    testing::TempMachineRoot caseRoot;
    const std::string base = caseRoot.path().string();
    setValue(rooted(c.value, base));
    if (c.viewer) registerViewer(rooted(c.viewer, base));
    EXPECT_EQ(SettingsDirectory(), rooted(c.expected, base)) << c.value << " " << (c.viewer ? c.viewer : "");
  }
}

// The key exists but its value does not. The first call stores the program folder with a closing
// slash and returns it without one; a value set later is followed and not overwritten.
TEST_F(SettingsFolder, AMissingValueIsWrittenOnceWithTheProgramFolder) {
  registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration);
  const std::string program = fs::programFolder().string();
  EXPECT_EQ(SettingsDirectory(), program);
  EXPECT_EQ(value(), program + "/");
  setValue(root() + "/Elsewhere/");
  EXPECT_EQ(SettingsDirectory(), root() + "/Elsewhere");
  EXPECT_EQ(value(), root() + "/Elsewhere/");
}

TEST_F(SettingsFolder, AMissingValueThatCannotBeWrittenLeavesTheViewerFallback) {
  registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration);
  registerViewer(root() + "/Suite/Viewer/libVornViewer.so");
  // With the hive read-only the default cannot be stored, so the value reads as empty and the
  // search moves on to the viewer.
  ASSERT_EQ(registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true), ERROR_SUCCESS);
  EXPECT_EQ(ReadPrintHookDirectory(), "");
  EXPECT_EQ(SettingsDirectory(), root() + "/Suite");
  EXPECT_EQ(value(), std::nullopt);
}

// The default is written into an existing key only; without the key, asking for the folder must
// not create it.
TEST_F(SettingsFolder, WithoutTheConfigurationKeyNothingIsWritten) {
  EXPECT_EQ(SettingsDirectory(), root());
  EXPECT_FALSE(registry::Key::exists(HKEY_LOCAL_MACHINE, kConfiguration));
}

// The first value is 50000 characters long and comes back whole. The second, with 102401, reads as
// empty instead of being cut short, so the folder falls back to the machine root.
TEST_F(SettingsFolder, LongValuesAreReadUpToTheBufferLimit) {
  const std::string longFolder = "/" + std::string(49999, 'd');
  setValue(longFolder);
  EXPECT_EQ(ReadPrintHookDirectory(), longFolder);
  setValue("/" + std::string(102400, 'd'));
  EXPECT_EQ(ReadPrintHookDirectory(), "");
  EXPECT_EQ(SettingsDirectory(), root());
}

// Asking for either path is enough to create its folders, including the nested ones.
TEST_F(SettingsFolder, TheFilesLieInFoldersMadeOnDemand) {
  setValue(root() + "/Settings/");
  EXPECT_EQ(PrintHookIniPath(), root() + "/Settings/PlotwisePrintHook.ini");
  EXPECT_TRUE(std::filesystem::is_directory(root() + "/Settings"));
  EXPECT_EQ(ChartSettingsDirectory(), root() + "/Settings/Corvane/Plotwise");
  EXPECT_TRUE(std::filesystem::is_directory(root() + "/Settings/Corvane/Plotwise"));
}

}  // namespace
}  // namespace layoutor
