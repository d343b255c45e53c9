// The boxes the program shows a person, in the windows that show them: a first run, a later run
// carrying out a backup and a compaction, and runs that fail. None shows a text cut, and none lies
// partly outside a 1280 x 800 screen.
#include <gmock/gmock.h>

#include "BootrigFixture.h"
#include "ui/QtDialogs.h"
#include "uitesting/FormCheck.h"
#include "uitesting/UiTest.h"

namespace bootrig_test {
namespace {

using ::testing::HasSubstr;

TEST_F(Workstation, EveryBoxShowsItsWholeTextOnTheScreen) {
  ui::testing::application();
  ui::QtDialogs dialogs;
  ui::testing::BoxCheck check;
  bootrig::Startup(settings).Main();

  const std::string database = project(data() / "a.mdb");
  stdfs::create_directories(data() / "copies");
  request("Backup", database);
  request("BackupDest", (data() / "copies" / "a-copy.mdb").string());
  request("Compact", database);
  bootrig::Startup(settings).Main();

  request("Compact", (data() / "a folder with a long name for its projects" / "missing.mdb").string());
  bootrig::Startup(settings).Main();
  stdfs::remove(settings.executableFolder / "analysis");
  bootrig::Startup(settings).Main();

  EXPECT_THAT(
      check.boxes(),
      ::testing::ElementsAre("Your initial registry settings have been established.",
                             "This program will exit now.  Please start it again to continue.",
                             "The database was successfully Backed up.", HasSubstr("successfully compacted"),
                             HasSubstr("unable to be compacted"), HasSubstr("lastresp:18"), HasSubstr("Cannot start")));
  EXPECT_EQ(check.found(), std::vector<std::string>{});
}

}  // namespace
}  // namespace bootrig_test
