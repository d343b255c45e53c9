/*
 * Runs small shell scripts through process::runAndWait and process::start, then checks the files
 * they leave, the status returned and the std::system_error thrown. A script is written into the
 * machine root and reports back through files there, named after its own path or passed to it in
 * its text. The test of the start that does not wait holds its script at a release file, so the
 * order of events does not hang on timing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <cstring>
#include <sstream>
#include <system_error>

#include "process/Launcher.h"
#include "testing/MachineRootTest.h"

namespace {

namespace stdfs = std::filesystem;

class Launcher : public testing::MachineRootTest {
 protected:
  stdfs::path file(const char* name) const { return machineRootPath() / name; }
  static std::string contents(const stdfs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A program of shell text; the launcher runs it by its path, as any other.
  stdfs::path script(const char* name, const std::string& body) const {
    auto path = file(name);
    // The stream is a temporary and closes at the end of this statement; a script still open for
    // writing could be refused as busy when it is run.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    stdfs::permissions(path, stdfs::perms::owner_all);
    return path;
  }
};

TEST_F(Launcher, PassesEachArgumentAsItIsWithoutAShell) {
  // Here $0 is the script's own path, so the output lands beside it as echoargs.txt, and the
  // brackets make an empty argument visible as [].
  auto program = script("echoargs", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.txt\"");
  const std::vector<std::string> arguments{"two words", "$HOME;rm -rf x", "", "'quoted'", "`date`"};
  EXPECT_EQ(process::runAndWait(program, arguments), 0);
  EXPECT_EQ(contents(program.string() + ".txt"), "[two words]\n[$HOME;rm -rf x]\n[]\n['quoted']\n[`date`]\n");
}

// The started program writes its marker only after the caller is free again.
TEST_F(Launcher, StartReturnsAtOnceAndPassesTheArgumentsWhole) {
  auto release = file("release");
  // The script waits for the release file, then writes under a .tmp name and renames it, so
  // whoever sees the .txt file sees it complete.
  auto program = script("waiting", "while [ ! -e \"" + release.string() +
                                       "\" ]; do sleep 0.02; done; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > "
                                       "\"$0.tmp\"; mv \"$0.tmp\" \"$0.txt\"");
  // If start waited for the program, this call would not return, since the release file is created
  // only further down.
  process::start(program, {"/data/my project.mdb", "$HOME"});
  EXPECT_FALSE(stdfs::exists(program.string() + ".txt"));
  std::ofstream(release) << "";
  // Polls up to 500 times for 10 ms, about five seconds. After that contents() reads a missing
  // file as an empty string and the comparison fails.
  for (int i = 0; i < 500 && !stdfs::exists(program.string() + ".txt"); ++i) ::usleep(10000);
  EXPECT_EQ(contents(program.string() + ".txt"), "[/data/my project.mdb]\n[$HOME]\n");
}

TEST_F(Launcher, StartReportsAProgramThatCannotStart) {
  try {
    process::start(file("missing"));
    FAIL() << "started";
  } catch (const std::system_error& error) { EXPECT_EQ(error.code().value(), ENOENT); }
}

TEST_F(Launcher, ReturnsOnlyWhenTheProgramHasEndedWithItsStatus) {
  auto marker = file("ended");
  auto program = script("slow", "sleep 0.3; touch \"" + marker.string() + "\"; exit 7");
  EXPECT_EQ(process::runAndWait(program), 7);
  EXPECT_TRUE(stdfs::exists(marker));
}

TEST_F(Launcher, AProgramEndedByASignalReportsIt) {
  auto program = script("killed", "kill -9 $$");
  // SIGKILL is 9, so the expected status is 137, as a shell reports it.
  EXPECT_EQ(process::runAndWait(program), 128 + 9);
}

TEST_F(Launcher, AProgramThatCannotStartIsReportedWithTheSystemsText) {
  auto text = file("plain.txt");
  std::ofstream(text) << "not a program\n";
  stdfs::permissions(text, stdfs::perms::owner_read | stdfs::perms::owner_write);
  // The plain file has no execute bit for anyone, so even a root account gets EACCES.
  const std::pair<stdfs::path, int> cases[] = {
      {file("missing"), ENOENT},
      {file("no-folder") / "program", ENOENT},
      {text, EACCES},
      {machineRootPath(), EACCES},
  };
  for (const auto& [program, error] : cases) {
    SCOPED_TRACE(program);
    try {
      process::runAndWait(program);
      ADD_FAILURE() << "started";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), error);
      EXPECT_EQ(std::string(e.what()), "Cannot start " + program.string() + ": " + std::strerror(error));
    }
  }
}

TEST_F(Launcher, AProgramNameIsNotLookedUpAlongThePath) {
  // A shell would find this name through PATH; taken as a path it is relative to the current
  // directory.
  EXPECT_THROW(process::runAndWait("true"), std::system_error);
}

}  // namespace
