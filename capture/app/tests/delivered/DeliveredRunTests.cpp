// The acquisition program as it is delivered, in processes of its own: the main program started
// by scripts/start-main.sh on a fresh demo root, on a virtual X display; the demonstration recipe
// "Gold survey" run from the window with the mouse and keys; the project database then read by
// SQLite.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "XDisplay.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace vorncap::test {
namespace {

// One stored spectrum: point 0 has the highest binding energy.
struct Region {
  long npts = 0, numScans = 0;
  double lbe = 0, dbe = 0;
  std::string method, comment;
  std::vector<std::int32_t> counts;

  double energyOf(std::size_t index) const { return lbe + static_cast<double>(npts - 1 - index) * dbe; }
  // The energy of the largest count within `reach` eV of `energy`.
  double peakNear(double energy, double reach) const {
    std::size_t top = counts.size();
    for (std::size_t i = 0; i < counts.size(); ++i)
      if (std::fabs(energyOf(i) - energy) <= reach && (top == counts.size() || counts[i] > counts[top])) top = i;
    return top == counts.size() ? std::nan("") : energyOf(top);
  }
};

// The project database's text columns compare without regard to case.
int jetText(void*, int leftSize, const void* left, int rightSize, const void* right) {
  const int common = std::min(leftSize, rightSize);
  const int order = strncasecmp(static_cast<const char*>(left), static_cast<const char*>(right), common);
  return order != 0 ? order : leftSize - rightSize;
}

// The raw spectra of an experiment, in the order they were stored.
std::vector<Region> storedRegions(const std::filesystem::path& project, const std::string& experiment) {
  std::vector<Region> regions;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(project.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return regions;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_create_collation(db, "JETTEXT", SQLITE_UTF8, nullptr, jetText);
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT npts, lbe, \"EvStep/dbe\", NumScans, Method, comment, Data FROM RawDataSets "
                         "WHERE \"experiment name\" = ? ORDER BY ID",
                         -1, &rows, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(rows, 1, experiment.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      Region region;
      region.npts = sqlite3_column_int(rows, 0);
      region.lbe = sqlite3_column_double(rows, 1);
      region.dbe = sqlite3_column_double(rows, 2);
      region.numScans = sqlite3_column_int(rows, 3);
      for (auto [column, text] : {std::pair{4, &region.method}, {5, &region.comment}})
        if (auto* value = sqlite3_column_text(rows, column)) *text = reinterpret_cast<const char*>(value);
      // Packed 32-bit counts, least significant byte first.
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(rows, 6));
      const int bytes = sqlite3_column_bytes(rows, 6);
      for (int at = 0; data && at + 4 <= bytes; at += 4)
        region.counts.push_back(static_cast<std::int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                                          static_cast<std::uint32_t>(data[at + 3]) << 24));
      regions.push_back(std::move(region));
    }
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return regions;
}

// A loopback port nothing listens on now.
std::uint16_t freePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);
  return ntohs(address.sin_port);
}

class DeliveredRunTest : public ::testing::MachineRootTest {
 protected:
  // The program and whatever it started end before their machine root goes.
  ~DeliveredRunTest() override {
    if (program_ <= 0) return;
    kill(-program_, SIGTERM);
    for (int waited = 0; waited < 100 && kill(-program_, 0) == 0; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(-program_, SIGKILL);
  }

  // scripts/start-main.sh as ./run.sh ends, on the display, in a fresh demo root of the test's own; its
  // simulated motion controller serves a port of its own, so tests that expect none at the default run beside it.
  // The script's process is the one started, leading the process group of all it starts.
  void startMainProgram() {
    const auto command = "cd '" + std::string(TARNEX_SOURCE_DIR) + "' && TARNEX_DEMO_ROOT='" + root_.string() +
                         "' TARNEX_ROOT='" + root_.string() + "' TARNEX_6K_PORT=" + std::to_string(freePort()) +
                         " DISPLAY='" + display_.name() + "' QT_QPA_PLATFORM=xcb exec setsid scripts/start-main.sh '" +
                         TARNEX_BUILD_DIR + "' > '" + (machineRootPath() / "program.log").string() + "' 2>&1 & echo $!";
    program_ = std::stoi(::testing::runCommand(command).second);
  }

  // Whether the program (or what it started) still runs: the script's process, which leads its group once
  // it has called setsid, or a process of that group.
  bool running() const { return program_ > 0 && (kill(program_, 0) == 0 || kill(-program_, 0) == 0); }

  // Waits until the experiment holds `count` spectra, each with its scans saved, or the program has ended.
  std::vector<Region> waitForRegions(std::size_t count) const {
    for (;;) {
      const bool ran = running();
      std::vector<Region> regions = storedRegions(root_ / "data" / "Demo.mdb", experiment_);
      if (!ran || (regions.size() >= count &&
                   std::all_of(regions.begin(), regions.end(), [](const Region& r) { return r.numScans > 0; })))
        return regions;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }

  std::filesystem::path root_ = machineRootPath() / "demo-root";
  XDisplay display_{machineRootPath()};
  pid_t program_ = -1;
  const std::string experiment_ = "NewExperiment Au";
};

// The window's places on the 1280 × 1024 screen: the window at its design size in the corner, its header
// laid out to its captions in the machine's fonts.
constexpr int kRunButton[] = {727, 67};
constexpr int kProjectName[] = {759, 368};
constexpr int kExperimentName[] = {759, 388};

TEST_F(DeliveredRunTest, TheGoldSurveyRunFromTheWindowStoresItsRegionsWithTheSimulatorsLines) {
  ASSERT_FALSE(display_.name().empty()) << "no X server";
  startMainProgram();
  ASSERT_TRUE(display_.waitForWindow([this] { return running(); })) << "the program ended without a window";
  // The demonstration project opens with "Gold survey" as its script; the operator names the
  // capture document and presses Run.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  for (const auto* field : {kProjectName, kExperimentName}) {
    display_.click(field[0], field[1]);
    display_.key("End");
    display_.type(" Au");
  }
  display_.click(kRunButton[0], kRunButton[1]);

  // A survey of 1,101 points and Au 4f of 201 points, 100 ms a point, the resolution's settling: as
  // long as the machine takes, the test's timeout ending a hang.
  const auto regions = waitForRegions(2);
  ASSERT_EQ(regions.size(), 2u) << "the program ended first";
  const Region& survey = regions[0];
  const Region& gold = regions[1];
  EXPECT_EQ(survey.method, "Survey");
  EXPECT_EQ(survey.npts, 1101) << "0 to 1100 eV in 1 eV steps";
  EXPECT_EQ(gold.npts, 201) << "76 to 96 eV in 0.1 eV steps";
  for (const Region& region : regions) {
    ASSERT_EQ(region.counts.size(), static_cast<std::size_t>(region.npts));
    EXPECT_EQ(region.numScans, 1);
    EXPECT_EQ(region.comment.find("Incomplete"), std::string::npos) << region.comment;
    EXPECT_GT(*std::min_element(region.counts.begin(), region.counts.end()), 0) << "every point counted";
  }
  for (const double line : {84.0, 284.8, 531.0, 932.6})
    EXPECT_NEAR(survey.peakNear(line, 5), line, survey.dbe) << "the survey's line at " << line;
  EXPECT_NEAR(gold.peakNear(86, 10), 84.0, gold.dbe) << "Au 4f7/2";
}

}  // namespace
}  // namespace vorncap::test
