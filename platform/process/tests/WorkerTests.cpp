// Workers of shell text: their lines, their stop, and the bounds that end them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "process/Worker.h"
#include "testing/MachineRootTest.h"

namespace {

namespace stdfs = std::filesystem;

class Worker : public testing::MachineRootTest {
 protected:
  stdfs::path script(const std::string& body) const {
    // The name is fixed, so a second script in the same test would replace the first.
    auto path = machineRootPath() / "worker";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    stdfs::permissions(path, stdfs::perms::owner_all);
    return path;
  }
  // The number of the worker's process, which it writes as its first line.
  static long pidOf(const std::vector<std::string>& lines) { return lines.empty() ? 0 : std::stol(lines.front()); }
};

// Bounds that the scripts using them are not meant to reach; the tests of the bounds pass their
// own, memory first and silence second.
const process::WorkerBounds roomy{1ull << 30, 600000};

TEST_F(Worker, TellsEachLineAndItsExitStatus) {
  std::vector<std::string> lines;
  const auto outcome = process::runWorker(script("printf 'one\\ntwo words\\n'; printf 'last'; exit 3"), {}, roomy,
                                          [&](const std::string& line) {
                                            lines.push_back(line);
                                            return true;
                                          });
  EXPECT_EQ(outcome.end, process::WorkerEnd::exited);
  EXPECT_EQ(outcome.code, 3);
  // The text "last" has no newline after it and is not expected here: only finished lines are
  // told.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two words"}));
}

TEST_F(Worker, ACrashIsToldByItsSignal) {
  // $$ is the shell's own process number, so the worker itself gets the signal. The code is the
  // bare signal number, without the 128 that runAndWait adds.
  const auto outcome = process::runWorker(script("kill -SEGV $$"), {}, roomy, [](const std::string&) { return true; });
  EXPECT_EQ(outcome.end, process::WorkerEnd::signalled);
  EXPECT_EQ(outcome.code, SIGSEGV);
}

// A stop from a line or from the caller's question ends the worker, and whatever it started, at once.
TEST_F(Worker, AStopEndsItAtOnce) {
  // The first line names the shell and the second the sleep in the background; wait keeps the
  // shell alive, so both run when the stop comes.
  const auto body = script("echo $$; sleep 600 & echo $!; wait");
  for (bool byLine : {true, false}) {
    SCOPED_TRACE(byLine ? "by a line" : "by the question");
    std::vector<std::string> lines;
    // By a line, the line callback returns false at the second line (2 < 2 fails). Otherwise it
    // always returns true, and only the question, false from two lines on, can stop the worker.
    const auto outcome = process::runWorker(
        body, {}, roomy,
        [&](const std::string& line) {
          lines.push_back(line);
          return !byLine || lines.size() < 2;
        },
        [&] { return lines.size() < 2; });
    EXPECT_EQ(outcome.end, process::WorkerEnd::stopped);
    // An assertion that leaves the test, because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2u);
    // The worker must be gone by the time runWorker returns, so this is checked without polling,
    // unlike the sleep.
    EXPECT_FALSE(process::processRuns(pidOf(lines)));
    // The sleep it started is gone too (a zombie of no parent is reaped at once by init).
    for (int i = 0; i < 500 && process::processRuns(std::stol(lines[1])); ++i) ::usleep(10000);
    EXPECT_FALSE(process::processRuns(std::stol(lines[1])));
  }
}

TEST_F(Worker, MemoryPastTheBoundEndsIt) {
  std::vector<std::string> lines;
  // exec keeps the process number, so the line echoed before names tail itself. Looking for the
  // last lines of endless zeros, tail finds no newline and buffers more and more until it passes
  // 64 MiB.
  const auto outcome =
      process::runWorker(script("echo $$; exec tail /dev/zero"), {}, {64u << 20, 600000}, [&](const std::string& line) {
        lines.push_back(line);
        return true;
      });
  EXPECT_EQ(outcome.end, process::WorkerEnd::memoryBound);
  EXPECT_FALSE(process::processRuns(pidOf(lines)));
}

TEST_F(Worker, SilencePastTheBoundEndsIt) {
  std::vector<std::string> lines;
  // SIGSTOP leaves the shell alive but silent after its one line, so the second bound, 300, is
  // what has to end it.
  const auto outcome =
      process::runWorker(script("echo $$; kill -STOP $$"), {}, {1u << 30, 300}, [&](const std::string& line) {
        lines.push_back(line);
        return true;
      });
  EXPECT_EQ(outcome.end, process::WorkerEnd::timeBound);
  EXPECT_FALSE(process::processRuns(pidOf(lines)));
}

TEST_F(Worker, AProgramThatCannotStartThrowsTheSystemsText) {
  try {
    process::runWorker(machineRootPath() / "missing", {}, roomy, [](const std::string&) { return true; });
    ADD_FAILURE() << "started";
  } catch (const std::system_error& e) {
    // The system's text is searched for and not compared whole, so the words around it may change
    // without breaking the test.
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
}

}  // namespace
