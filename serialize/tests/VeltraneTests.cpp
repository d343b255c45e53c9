// The secured workspace as a script gets it: Serdalon.Veltrane by ProgID, its member by name.
#include <sys/stat.h>

#include <fstream>

#include "SchemaTestSupport.h"
#include "VeltraneObject.h"
#include "com/Com.h"
#include "dao/Workgroup.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "ui/ScriptedDialogs.h"

namespace serialize::test {
namespace {

using com::Variant;

class VeltraneTest : public SchemaTest {
 protected:
  void SetUp() override { ASSERT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK); }

  // The viewer control registered at library, and the workgroup file two folders up.
  void registerViewer(const std::string& library) {
    const std::string clsid = "{6C3C1C55-1C1B-4E0C-9C55-3F0E5C4D2A11}";
    registry::Key::create(HKEY_CLASSES_ROOT, "VornViewer.ViewCtl\\Clsid").writeString("", clsid);
    registry::Key::create(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32").writeString("", library);
  }
  void makeWorkgroup(const std::string& file) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    dao::Workgroup::Create(file);
    dao::Workgroup(file).CreateAccount("analyst", "s3cret");
  }
  void writeAccount(const std::string& password, std::filesystem::perms permissions) {
    auto file = fs::programFolder() / "Veltrane.ini";
    std::ofstream(file) << "[Workgroup]\nUserName=analyst\nPassword=" << password << "\n";
    std::filesystem::permissions(file, permissions);
  }

  Variant workspace() { return com::callMethod(veltrane.get(), "GetVeltraneWorkspace"); }

  com::ComPtr<IDispatch> veltrane = com::createObject<IDispatch>("Serdalon.Veltrane");
};

// Records the file requests the user is shown and cancels them; no box is expected.
class FileAsker final : public ui::DialogService {
 public:
  FileAsker() : previous_(ui::setDialogs(this)) {}
  ~FileAsker() override { ui::setDialogs(previous_); }
  ui::MsgBoxResult msgBox(const std::string& prompt, int, const std::string&) override {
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
  std::optional<std::string> setUpPrinter() override { return std::nullopt; }

  std::vector<ui::FileRequest> requests;

 private:
  ui::DialogService* previous_;
};

TEST(WorkgroupFileAboveTest, DropsTheLibraryAndItsFolder) {
  struct Case {
    const char* library;
    const char* expected;
  };
  const Case cases[] = {{"/Apps/Suite/Viewer/view.so", "/Apps/Suite/Veltrane.mdw"},
                        {"/Viewer/view.so", "/Veltrane.mdw"},
                        {"/view.so", "/Veltrane.mdw"},
                        {"view.so", ""}};
  for (const Case& c : cases) EXPECT_EQ(WorkgroupFileAbove(c.library), c.expected) << c.library;
}

TEST_F(VeltraneTest, TheWorkspacePrivIsLoggedOnWithTheInstalledAccount) {
  makeWorkgroup(path("Apps/Suite/Veltrane.mdw"));
  registerViewer(path("Apps/Suite/Viewer/view.so"));
  writeAccount("s3cret", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Variant ws = workspace();
  ASSERT_EQ(ws.type(), VT_DISPATCH);
  ASSERT_NE(ws.pdispVal, nullptr);
  EXPECT_EQ(com::getProperty(ws.pdispVal, "Name").toString(), "Priv");
  EXPECT_EQ(com::getProperty(ws.pdispVal, "UserName").toString(), "analyst");
}

TEST_F(VeltraneTest, AccountSettingsOthersCanReadAreRefusedWithoutShowingThem) {
  makeWorkgroup(path("Apps/Suite/Veltrane.mdw"));
  registerViewer(path("Apps/Suite/Viewer/view.so"));
  writeAccount("s3cret", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                             std::filesystem::perms::others_read);
  try {
    workspace();
    FAIL() << "opened";
  } catch (const com::ComError& e) { EXPECT_EQ(e.description().find("s3cret"), std::string::npos); }
}

TEST_F(VeltraneTest, AWrongPasswordFailsWithTheEnginesErrorWithoutShowingIt) {
  makeWorkgroup(path("Apps/Suite/Veltrane.mdw"));
  registerViewer(path("Apps/Suite/Viewer/view.so"));
  writeAccount("guessed", std::filesystem::perms::owner_read);
  try {
    workspace();
    FAIL() << "opened";
  } catch (const com::ComError& e) { EXPECT_EQ(e.description().find("guessed"), std::string::npos); }
}

// The path beside the viewer is taken without looking for the file: a missing file fails
// only when the workspace is created, and nobody is asked.
TEST_F(VeltraneTest, AWorkgroupFileMissingBesideTheViewerFailsTheWorkspaceWithoutAsking) {
  registerViewer(path("Apps/Suite/Viewer/view.so"));
  writeAccount("s3cret", std::filesystem::perms::owner_read);
  FileAsker user;
  EXPECT_EQ(errorOf([&] { workspace(); }), dao::jetWorkgroupMissing);
  EXPECT_TRUE(user.requests.empty());
}

TEST_F(VeltraneTest, WithoutTheViewerTheUserIsOfferedTheWorkgroupFileFromThisLibrarysFolder) {
  FileAsker user;
  workspace();
  ASSERT_EQ(user.requests.size(), 1u);
  const ui::FileRequest& asked = user.requests[0];
  EXPECT_EQ(asked.filter, "mdw file|*.mdw");
  EXPECT_EQ(asked.fileName, "Veltrane.mdw");
  EXPECT_TRUE(asked.mustExist);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(asked.initialFolder) / "libTarnexSerialize.so"))
      << asked.initialFolder;
}

TEST_F(VeltraneTest, WithoutTheViewerTheUserIsAskedAndCancellingGivesNoWorkspace) {
  ui::ScriptedDialogs script;
  script.expectOpenFile("", std::nullopt);
  Variant ws = workspace();
  EXPECT_TRUE(ws.type() == VT_EMPTY || (ws.type() == VT_DISPATCH && ws.pdispVal == nullptr));
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(VeltraneTest, WithoutTheViewerTheFileTheUserPicksIsUsed) {
  makeWorkgroup(path("picked/Veltrane.mdw"));
  writeAccount("s3cret", std::filesystem::perms::owner_read);
  ui::ScriptedDialogs script;
  script.expectOpenFile("", path("picked/Veltrane.mdw"));
  EXPECT_EQ(com::getProperty(workspace().pdispVal, "UserName").toString(), "analyst");
}

}  // namespace
}  // namespace serialize::test
