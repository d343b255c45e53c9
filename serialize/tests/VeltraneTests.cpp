// The installation's workgroup and the secured workspace as a script gets it: Serdalon.Veltrane
// by ProgID, its member by name.
#include <fstream>
#include <optional>

#include "schema/InstalledWorkgroup.h"
#include "SchemaTestSupport.h"
#include "com/Com.h"
#include "dao/Workgroup.h"
#include "fs/MachineRoot.h"
#include "testing/PeerProcess.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace serialize::test {
namespace {

using com::Variant;
namespace stdfs = std::filesystem;

// As modes these are 0600 and 0644. The first is what the helpers below use unless told otherwise;
// the second serves as the case that must be refused.
constexpr stdfs::perms ownerOnly = stdfs::perms::owner_read | stdfs::perms::owner_write;
constexpr stdfs::perms othersRead = ownerOnly | stdfs::perms::group_read | stdfs::perms::others_read;

class WorkgroupTest : public SchemaTest {
 protected:
  static stdfs::path program(const std::string& name) { return fs::programFolder() / name; }
  // The account in the file is always analyst with s3cret, so a test that writes another password
  // to the settings gets a file and settings that disagree. Missing parent folders are created
  // first, which lets a test place the file in a folder of its own.
  static void makeWorkgroup(const stdfs::path& file) {
    stdfs::create_directories(file.parent_path());
    dao::Workgroup::Create(file.string());
    dao::Workgroup(file.string()).CreateAccount("analyst", "s3cret");
  }
  static void writeIni(const std::string& text, stdfs::perms permissions = ownerOnly,
                       const std::string& name = "Veltrane.ini") {
    // The temporary stream is closed at the end of this statement, before the permissions are set,
    // so even a file meant to be read-only can be written. The permissions replace those the file
    // was created with, whatever the umask was.
    std::ofstream(program(name)) << text;
    stdfs::permissions(program(name), permissions);
  }
  static void writeAccount(const std::string& password, stdfs::perms permissions = ownerOnly) {
    writeIni("[Workgroup]\nUserName=analyst\nPassword=" + password + "\n", permissions);
  }
};

// The refusal's text, empty when the account was read.
std::string refusal(std::optional<WorkgroupAccount>& account) {
  // Catches only runtime_error; another kind of exception leaves the function and fails the test.
  // When the read throws, nothing is assigned, so an empty optional stays empty beside the
  // message.
  try {
    account = installedWorkgroupAccount();
  } catch (const std::runtime_error& e) { return e.what(); }
  return "";
}

TEST_F(WorkgroupTest, TheAccountIsReadOnlyFromAnIniItsOwnerAloneMayRead) {
  struct Case {
    const char* what;
    const char* name;  // empty: no file
    const char* text;
    stdfs::perms permissions;
    const char* user;  // empty: no account
    const char* refused;
  };
  // No file at all means no account and no error, while a file without a password or with another
  // section name is an error. Letter case does not matter in the file name, section or keys.
  // Owner-only means no access for others of either kind tried here: group write is refused just
  // like read.
  const Case cases[] = {
      {"no file", "", "", ownerOnly, "", ""},
      {"owner only", "Veltrane.ini", "[Workgroup]\nUserName=analyst\nPassword=s3cret\n", ownerOnly, "analyst", ""},
      {"read only, other case", "VELTRANE.INI", "[workgroup]\nusername=analyst\npassword=s3cret\n",
       stdfs::perms::owner_read, "analyst", ""},
      {"others may read", "Veltrane.ini", "[Workgroup]\nUserName=analyst\nPassword=s3cret\n", othersRead, "",
       "The workgroup account settings may be readable by their owner only"},
      {"group may write", "Veltrane.ini", "[Workgroup]\nUserName=analyst\nPassword=s3cret\n",
       ownerOnly | stdfs::perms::group_write, "", "The workgroup account settings may be readable by their owner only"},
      {"no password", "Veltrane.ini", "[Workgroup]\nUserName=analyst\n", ownerOnly, "",
       "The workgroup account is not set up"},
      {"other section", "Veltrane.ini", "[Account]\nUserName=analyst\nPassword=s3cret\n", ownerOnly, "",
       "The workgroup account is not set up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left. Where file names are case-sensitive, Veltrane.ini and
    // VELTRANE.INI could otherwise lie side by side and the wrong one might be read.
    for (const auto& entry : stdfs::directory_iterator(fs::programFolder())) stdfs::remove(entry.path());
    if (*c.name) writeIni(c.text, c.permissions, c.name);
    std::optional<WorkgroupAccount> account;
    EXPECT_EQ(refusal(account), c.refused);
    ASSERT_EQ(account.has_value(), *c.user != '\0');
    if (account) {
      EXPECT_EQ(account->userName, c.user);
      EXPECT_EQ(account->password, "s3cret");
    }
  }
}

TEST_F(WorkgroupTest, TheWorkgroupFileIsMadeWithTheAccountOnlyWhenMissing) {
  // Without account settings nothing is made, and that is reported as false rather than as an
  // error.
  EXPECT_FALSE(installWorkgroupFile());
  EXPECT_FALSE(installedWorkgroupFile());

  writeAccount("s3cret");
  ASSERT_TRUE(installWorkgroupFile());
  ASSERT_EQ(installedWorkgroupFile(), program("Veltrane.mdw"));
  EXPECT_TRUE(dao::Workgroup(program("Veltrane.mdw").string()).Verify("analyst", "s3cret"));

  // An existing workgroup file is kept as it is: the call succeeds, but the old password still
  // verifies although the settings now hold another one.
  writeAccount("changed");
  ASSERT_TRUE(installWorkgroupFile());
  EXPECT_TRUE(dao::Workgroup(program("Veltrane.mdw").string()).Verify("analyst", "s3cret"));
}

TEST_F(WorkgroupTest, AWorkgroupFileInAnotherLetterCaseIsTheInstallations) {
  // The file is found by name regardless of letter case. Its password differs from the settings,
  // and still no second file under the usual spelling may appear beside it.
  makeWorkgroup(program("VELTRANE.MDW"));
  writeAccount("other");
  EXPECT_EQ(installedWorkgroupFile(), program("VELTRANE.MDW"));
  ASSERT_TRUE(installWorkgroupFile());
  EXPECT_FALSE(stdfs::exists(program("Veltrane.mdw")));
}

TEST_F(WorkgroupTest, AnAccountTheWorkgroupFileRefusesLeavesNoFile) {
  // The empty user name makes the call throw. A half-made file left behind would count as
  // installed at the next call, which keeps what it finds, so none may remain.
  writeIni("[Workgroup]\nUserName=\nPassword=s3cret\n");
  EXPECT_THROW(installWorkgroupFile(), std::exception);
  EXPECT_FALSE(installedWorkgroupFile());
}

class VeltraneTest : public WorkgroupTest {
 protected:
  Variant workspace() { return com::callMethod(veltrane.get(), "GetVeltraneWorkspace"); }

  // Created together with the fixture, before the test body writes its files, so the account and
  // the workgroup file have to be looked up when the workspace is requested.
  com::ComPtr<IDispatch> veltrane = com::createObject<IDispatch>("Serdalon.Veltrane");
};

// Records the file requests the user is shown and cancels them; no box is expected.
class FileAsker final : public ui::DialogService {
 public:
  // Takes over as the dialog service for as long as the object lives and then puts the previous
  // one back. Declare it before the workspace call it is to observe.
  FileAsker() : previous_(ui::setDialogs(this)) {}
  ~FileAsker() override { ui::setDialogs(previous_); }
  ui::MsgBoxResult msgBox(const std::string& prompt, int, const std::string&) override {
    // Marks the test as failed but lets the call go on, so that the code under test can finish
    // normally.
    ADD_FAILURE() << prompt;
    return ui::vbOK;
  }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void beep() override {}
  void showModal(ui::ModalDialog&) override {}
  std::optional<std::string> openFile(const ui::FileRequest& request) override {
    requests.push_back(request);
    return std::nullopt;
  }
  std::optional<std::string> saveFile(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<long> chooseColour(long) override { return std::nullopt; }
  std::optional<ui::FontChoice> chooseFont(const ui::FontChoice&) override { return std::nullopt; }
  std::optional<ui::PrintTarget> setUpPrinter() override { return std::nullopt; }

  std::vector<ui::FileRequest> requests;

 private:
  ui::DialogService* previous_;
};

TEST_F(VeltraneTest, TheWorkspacePrivIsLoggedOnToTheProgramFoldersWorkgroupFileInAnyLetterCase) {
  for (const char* name : {"Veltrane.mdw", "veltrane.MDW"}) {
    SCOPED_TRACE(name);
    // Without this the file of the first pass would still be there, and the second spelling would
    // prove nothing.
    for (const auto& entry : stdfs::directory_iterator(fs::programFolder())) stdfs::remove(entry.path());
    makeWorkgroup(program(name));
    writeAccount("s3cret");
    FileAsker user;
    Variant ws = workspace();
    // pdispVal has a meaning only when the type is VT_DISPATCH, so the type is asserted before the
    // pointer is used.
    ASSERT_EQ(ws.type(), VT_DISPATCH);
    ASSERT_NE(ws.pdispVal, nullptr);
    EXPECT_EQ(com::getProperty(ws.pdispVal, "Name").toString(), "Priv");
    EXPECT_EQ(com::getProperty(ws.pdispVal, "UserName").toString(), "analyst");
    EXPECT_TRUE(user.requests.empty());
  }
}

TEST_F(VeltraneTest, AccountSettingsOthersCanReadAreRefusedWithoutShowingThem) {
  makeWorkgroup(program("Veltrane.mdw"));
  // The password is the right one, so the refusal comes from the permissions and not from the
  // logon.
  writeAccount("s3cret", othersRead);
  try {
    workspace();
    FAIL() << "opened";
  } catch (const com::ComError& e) { EXPECT_EQ(e.description().find("s3cret"), std::string::npos); }
}

TEST_F(VeltraneTest, AWrongPasswordFailsWithTheEnginesErrorWithoutShowingIt) {
  makeWorkgroup(program("Veltrane.mdw"));
  // The mode is an accepted one, so the settings are read and the failure comes from the engine:
  // the file was made with s3cret.
  writeAccount("guessed", stdfs::perms::owner_read);
  try {
    workspace();
    FAIL() << "opened";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.vbNumber(), dao::jetBadAccount);
    EXPECT_EQ(e.description().find("guessed"), std::string::npos);
  }
}

TEST_F(VeltraneTest, WithoutTheAccountTheWorkspaceFails) {
  // No settings file is written. Reading the account then merely yields none, as the first case of
  // the table above shows, but a workspace cannot do without it and raises the error.
  makeWorkgroup(program("Veltrane.mdw"));
  try {
    workspace();
    FAIL() << "opened";
  } catch (const com::ComError& e) { EXPECT_EQ(e.description(), "The workgroup account is not set up"); }
}

TEST_F(VeltraneTest, WithoutAWorkgroupFileTheUserIsOfferedOneFromThisLibrarysFolder) {
  // This file lies outside the program folder, so it does not count as the installed one and the
  // user is asked.
  makeWorkgroup(machineRootPath() / "Veltrane.mdw");
  writeAccount("s3cret");
  FileAsker user;
  Variant ws = workspace();
  // Cancelling the request is not an error: the caller gets no object, and either way of
  // expressing that is accepted.
  EXPECT_TRUE(ws.type() == VT_EMPTY || (ws.type() == VT_DISPATCH && ws.pdispVal == nullptr));
  ASSERT_EQ(user.requests.size(), 1u);
  const ui::FileRequest& asked = user.requests[0];
  EXPECT_EQ(asked.filter, "mdw file|*.mdw");
  EXPECT_EQ(asked.fileName, "Veltrane.mdw");
  EXPECT_TRUE(asked.mustExist);
  EXPECT_TRUE(stdfs::exists(stdfs::path(asked.initialFolder) / "libTarnexSerialize.so")) << asked.initialFolder;
}

TEST_F(VeltraneTest, WithoutAWorkgroupFileTheFileTheUserPicksIsUsed) {
  makeWorkgroup(machineRootPath() / "picked" / "Veltrane.mdw");
  writeAccount("s3cret");
  ui::ScriptedDialogs script;
  // Answers the file request with a file from another folder; the account still comes from the
  // settings in the program folder. The check that nothing is pending shows that the request was
  // really made.
  script.expectOpenFile("", path("picked/Veltrane.mdw"));
  EXPECT_EQ(com::getProperty(workspace().pdispVal, "UserName").toString(), "analyst");
  EXPECT_EQ(script.pending(), 0u);
}

// installdbs as a fresh installation runs it: the databases and the workgroup file in the
// program folder, then the program database opened through the secured workspace.
TEST_F(VeltraneTest, AProgramDatabaseSetUpByInstalldbsOpensThroughTheWorkspace) {
  // The quotes keep a path with spaces in one piece, and 2>&1 brings error messages into the
  // output that is compared below.
  const std::string installdbs = std::string("'") + INSTALLDBS + "' 2>&1";
  auto [status, output] = testing::runCommand(installdbs);
  ASSERT_EQ(status, 0) << output;
  // A missing account does not stop the installation: the databases are set up, the message is
  // printed and only the workgroup file is left out.
  EXPECT_NE(output.find("the workgroup account is not set up"), std::string::npos) << output;
  EXPECT_TRUE(stdfs::exists(program("programdb.mdb")));
  EXPECT_FALSE(stdfs::exists(program("Veltrane.mdw")));

  writeAccount("s3cret");
  // The second run meets the databases already in place, adds the workgroup file and has nothing
  // to report.
  std::tie(status, output) = testing::runCommand(installdbs);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(output, "");
  ASSERT_TRUE(stdfs::exists(program("Veltrane.mdw")));
  EXPECT_EQ(stdfs::status(program("Veltrane.ini")).permissions(), ownerOnly);

  FileAsker user;
  Variant ws = workspace();
  ASSERT_EQ(ws.type(), VT_DISPATCH);
  ASSERT_NE(ws.pdispVal, nullptr);
  Variant db = com::callMethod(ws.pdispVal, "OpenDatabase", {Variant(program("programdb.mdb").string())});
  ASSERT_EQ(db.type(), VT_DISPATCH);
  // Walks from the recordset to Fields, Item 0 and Value by name, as a script would. A count above
  // 0 shows that the installed database brought its rows and not just empty tables.
  Variant rows = com::callMethod(db.pdispVal, "OpenRecordset", {Variant("SELECT Count(*) FROM Scofield")});
  Variant fields = com::getProperty(rows.pdispVal, "Fields");
  EXPECT_GT(com::getProperty(com::getProperty(fields.pdispVal, "Item", {Variant(0)}).pdispVal, "Value").toLong(), 0);
  EXPECT_TRUE(user.requests.empty());

  // While the workgroup file exists, settings that others can read do not make the run fail. Once
  // it is removed the account is needed again, so the same settings now end the run with status 1
  // and no file is made.
  writeAccount("changed", othersRead);
  std::tie(status, output) = testing::runCommand(installdbs);
  EXPECT_EQ(status, 0) << output;
  stdfs::remove(program("Veltrane.mdw"));
  std::tie(status, output) = testing::runCommand(installdbs);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "installdbs: The workgroup account settings may be readable by their owner only\n");
  EXPECT_FALSE(stdfs::exists(program("Veltrane.mdw")));
}

}  // namespace
}  // namespace serialize::test
