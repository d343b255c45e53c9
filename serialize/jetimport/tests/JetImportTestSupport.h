#pragma once
// Fixture files copied into the test's machine root, the delivered template in its program
// folder, and what mdb-export prints of a table.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/MachineRoot.h"
#include "testing/MachineRootTest.h"

namespace serialize::test {

namespace stdfs = std::filesystem;

inline std::string contents(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// FNV-1a over the file's bytes.
inline std::uint64_t checksum(const stdfs::path& file) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : contents(file)) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Runs a command through the shell; its standard output and exit status.
struct CommandResult {
  std::string output;
  int status = -1;
};
inline CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// mdb-export's rows of a table: fields split at \x1f, rows at \x1e, Null as \x02, dates as
// "%Y-%m-%d %H:%M:%S", binary data in hex.
inline std::vector<std::vector<std::string>> exportedRows(const stdfs::path& file, const std::string& table) {
  CommandResult r =
      run("mdb-export -H -Q -d '\x1f' -R '\x1e' -0 '\x02' -b hex -T '%Y-%m-%d %H:%M:%S' "
          "-D '%Y-%m-%d %H:%M:%S' " +
          quoted(file.string()) + " " + quoted(table) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << table;
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = r.output.find('\x1e', start)) != std::string::npos; start = end + 1) {
    std::vector<std::string> fields;
    std::string_view line(r.output.data() + start, end - start);
    for (std::size_t f; (f = line.find('\x1f')) != std::string_view::npos; line.remove_prefix(f + 1))
      fields.emplace_back(line.substr(0, f));
    fields.emplace_back(line);
    rows.push_back(std::move(fields));
  }
  return rows;
}

// mdbconvert running in a process of its own, its standard error read as it comes.
class RunningMdbconvert {
 public:
  RunningMdbconvert(const stdfs::path& source, const stdfs::path& target) {
    int err[2];
    if (::pipe(err) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err[1], 2);
      ::close(err[0]);
      ::execl(TARNEX_MDBCONVERT, "mdbconvert", source.c_str(), target.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(err[1]);
    err_ = err[0];
  }
  ~RunningMdbconvert() {
    if (err_ >= 0) ::close(err_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RunningMdbconvert(const RunningMdbconvert&) = delete;
  RunningMdbconvert& operator=(const RunningMdbconvert&) = delete;

  // Reads until `text` has come (all of it when empty) or the output ends.
  void readUntil(const std::string& text = {}) {
    char buffer[256];
    for (ssize_t n;
         (text.empty() || output_.find(text) == std::string::npos) && (n = ::read(err_, buffer, sizeof buffer)) > 0;)
      output_.append(buffer, static_cast<std::size_t>(n));
  }
  // Its wait status, once it has ended.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string output_;
};

// The reader's process (jetreader) of `parent`, once it runs; 0 before.
inline long readerProcess(long parent = ::getpid()) {
  for (const auto& entry : stdfs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || line.find("(jetreader)") == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return std::stol(entry.path().filename().string());
  }
  return 0;
}

// True once the process is gone or is a zombie.
inline bool ended(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

class JetImportTest : public ::testing::MachineRootTest {
 protected:
  void SetUp() override {
    stdfs::create_directories(fs::programFolder());
    stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb", templateFile());
  }

  static stdfs::path templateFile() { return fs::programFolder() / "VornTemplate.mdb"; }

  // A writable copy of a fixture in the test's own folder.
  stdfs::path fixture(const std::string& name) { return fixtureCopy(TARNEX_JET_FIXTURES, name, "TARNEX_JET_FIXTURES"); }

  stdfs::path file(const std::string& name) const { return machineRootPath() / name; }

  // The names in the test's folder, sorted.
  std::vector<std::string> folderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(machineRootPath()))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace serialize::test
