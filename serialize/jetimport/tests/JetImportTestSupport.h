#pragma once
// Fixture files copied into the test's machine root, the delivered template in its program
// folder, and what mdb-export prints of a table.
#include <gtest/gtest.h>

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
