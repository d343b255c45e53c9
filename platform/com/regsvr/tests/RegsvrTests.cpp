/*
 * Runs the regsvr program as a child process and checks its exit code, its printed text and the
 * class records it leaves in HKEY_CLASSES_ROOT. Each test starts the tool through regsvr(), which
 * captures both output streams, then reads the registry back through serverOf(), from program ID
 * to class ID to library path. The tool and the test see the same records because the child
 * inherits the test's environment. Later steps in a test build on earlier ones: a library is
 * registered before its object is created or its records are removed.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "com/Com.h"
#include "interfaces/TestLib.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

const stdfs::path kTestServer = TEST_SERVER_LIBRARY;
const stdfs::path kSecondServer = SECOND_SERVER_LIBRARY;
const stdfs::path kNotAServer = NOT_A_SERVER_LIBRARY;

// An exitCode of -1 means that the pipe or the process could not be made, or that the tool ended
// by a signal instead of exiting.
struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

stdfs::path regsvrProgram() {
  // TARNEX_TEST_BIN names the folder that holds the tool; without it the tool is looked for beside
  // the running test program.
  const char* folder = std::getenv("TARNEX_TEST_BIN");
  stdfs::path dir = folder ? stdfs::path(folder) : stdfs::read_symlink("/proc/self/exe").parent_path();
  return dir / "regsvr";
}

// Runs the registration tool in folder with the test's environment, so in its machine root.
ToolRun regsvr(std::vector<std::string> arguments, const stdfs::path& folder = stdfs::current_path(),
               const stdfs::path& tool = regsvrProgram()) {
  const std::string program = tool.string();
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go to one pipe, so a test can search a single string for usage text and error
  // messages alike.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // posix_spawn takes writable char pointers, which is why arguments is passed by value: data()
  // points into this function's own strings, and they outlive the call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ToolRun run;
  char buffer[512];
  // read reports the end only when no write end is open, so the parent's own end has to be closed
  // before this loop. Draining the pipe before waitpid keeps a tool that prints more than the pipe
  // holds from blocking while the test waits for it.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  // posix_spawn returns an error number instead of setting errno; when it is not 0 there is no
  // child to wait for.
  if (failed == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// The empty name reads the default value of the key. A key that is absent gives nullopt, as a
// missing value does.
std::optional<std::string> classesRootValue(const std::string& path) {
  auto key = registry::Key::open(HKEY_CLASSES_ROOT, path);
  return key ? key->readString("") : std::nullopt;
}

// Follows the records as a lookup by program ID does: the default value of TestServer.Test\CLSID
// gives the class ID, whose InprocServer32 key holds the library path.
std::optional<std::string> serverOf(const std::string& progId) {
  auto clsid = classesRootValue(progId + "\\CLSID");
  return clsid ? classesRootValue("CLSID\\" + *clsid + "\\InprocServer32") : std::nullopt;
}

using Regsvr = testing::MachineRootTest;

TEST_F(Regsvr, RegisteredLibraryIsLoadedWhenItsClassIsCreatedByProgId) {
  // The creation must fail first, or the later success would not prove that it came from the
  // registration.
  try {
    com::createObject<ITest>("TestServer.Test");
    FAIL() << "created before registration";
  } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), CO_E_CLASSSTRING); }
  ToolRun run = regsvr({kTestServer.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(serverOf("TestServer.Test"), kTestServer.string());

  auto test = com::createObject<ITest>("TestServer.Test");
  EXPECT_EQ(com::callMethod(test, "Add", {2, 3}).toLong(), 5);
}

TEST_F(Regsvr, LibraryNamedFromTheCurrentFolderIsRecordedByItsFullPath) {
  // The tool runs in the library's own folder, so the relative name resolves there; the recorded
  // path must have lost the "./".
  ToolRun run = regsvr({"./" + kTestServer.filename().string()}, kTestServer.parent_path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(serverOf("TestServer.Test"), kTestServer.string());
}

TEST_F(Regsvr, UnregisteringRemovesTheClassRecords) {
  ASSERT_EQ(regsvr({kTestServer.string()}).exitCode, 0);
  ToolRun run = regsvr({"-u", kTestServer.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Checked apart from serverOf, which would also give nullopt if only the value under CLSID were
  // gone.
  EXPECT_FALSE(registry::Key::exists(HKEY_CLASSES_ROOT, "TestServer.Test"));
  EXPECT_EQ(serverOf("TestServer.Test"), std::nullopt);
}

TEST_F(Regsvr, FailuresNameTheLibraryAndTheReason) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string text;
  };
  const std::string missing = (machineRootPath() / "libMissing.so").string();
  // Exit code 1 stands for a library that failed and 2 for a command line that was refused. The
  // missing path appears twice in its text, once from the tool's own prefix and once from the
  // loader's message.
  const Case cases[] = {
      {{missing}, 1, "regsvr: " + missing + ": " + missing + ": cannot open shared object file"},
      {{kNotAServer.string()}, 1, "does not export DllRegisterServer"},
      {{"-u", kNotAServer.string()}, 1, "does not export DllUnregisterServer"},
      {{}, 2, "usage: regsvr [-u] library..."},
      {{"-s", kTestServer.string()}, 2, "usage: regsvr [-u] library..."},
      {{"--installed", kTestServer.string()}, 2, "usage: regsvr [-u] library..."},
  };
  for (const Case& c : cases) {
    ToolRun run = regsvr(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
  }
  // Two of the refused command lines name a good library, so this also shows that they register
  // nothing.
  EXPECT_EQ(serverOf("TestServer.Test"), std::nullopt);
}

TEST_F(Regsvr, LibrariesRegisteredInOneRunRecordEachItsOwnPath) {
  ToolRun run = regsvr({kTestServer.string(), kSecondServer.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(serverOf("TestServer.Test"), kTestServer.string());
  EXPECT_EQ(serverOf("TestServerTwo.Test"), kSecondServer.string());
}

TEST_F(Regsvr, OneFailingLibraryDoesNotStopTheOthers) {
  // The failing library comes first, so the second is recorded only if the loop goes on after a
  // failure.
  ToolRun run = regsvr({kNotAServer.string(), kTestServer.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(serverOf("TestServer.Test"), kTestServer.string());
}

// An installed tree: bin/regsvr, the component libraries in lib/ and their list in share/tarnex.
TEST_F(Regsvr, InstalledRegistersAndUnregistersEveryListedLibraryOfItsTree) {
  const stdfs::path prefix = machineRootPath() / "prefix";
  stdfs::create_directories(prefix / "bin");
  stdfs::create_directories(prefix / "lib");
  stdfs::create_directories(prefix / "share" / "tarnex");
  // The tool finds its tree from the resolved path of its own executable, so it has to be a real
  // copy; a symbolic link would lead back to the build folder.
  stdfs::copy_file(regsvrProgram(), prefix / "bin" / "regsvr");
  const stdfs::path server = prefix / "lib" / kTestServer.filename();
  stdfs::copy_file(kTestServer, server);
  const stdfs::path tool = prefix / "bin" / "regsvr";

  // The list does not exist yet, which must give exit code 1 and name the file that was looked
  // for.
  ToolRun run = regsvr({"--installed"}, stdfs::current_path(), tool);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find((prefix / "share" / "tarnex" / "components").string() + ": cannot be read"),
            std::string::npos)
      << run.output;

  std::ofstream(prefix / "share" / "tarnex" / "components") << kTestServer.filename().string() << "\n";
  run = regsvr({"--installed"}, stdfs::current_path(), tool);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The path must be that of the copy in this tree, not of the library it was copied from.
  EXPECT_EQ(serverOf("TestServer.Test"), server.string());
  run = regsvr({"-u", "--installed"}, stdfs::current_path(), tool);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(serverOf("TestServer.Test"), std::nullopt);
}

}  // namespace
