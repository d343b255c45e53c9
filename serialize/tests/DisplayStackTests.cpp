// The serializer and its clients run without a display stack: the browser controls are a module
// beside the library, loaded only by a program with widgets that asks for a control.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "com/Com.h"
#include "com/ErrorInfo.h"
#include "testing/DisplayStack.h"
#include "testing/MachineRootTest.h"

namespace {

using testing::displayLibrariesNeededBy;
using testing::loadedLibraryPath;

bool loaded(const char* library) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(DisplayStackTest, TheLibraryNeedsNoDisplayLibrariesAndItsControlsModuleDoes) {
  const std::string library = loadedLibraryPath("libTarnexSerialize.so");
  ASSERT_FALSE(library.empty());
  EXPECT_EQ(displayLibrariesNeededBy(library), std::vector<std::string>{});

  const auto controls = std::filesystem::path(library).parent_path() / "libSerializeBrowser.so";
  const auto needed = displayLibrariesNeededBy(controls.string());
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libQt6Widgets"), needed.end());
}

class HeadlessControlTest : public testing::MachineRootTest {};

TEST_F(HeadlessControlTest, AControlAskedForWithoutWidgetsIsRefusedInWordsAndLoadsNoModule) {
  ASSERT_FALSE(loaded("libQt6Widgets.so.6"));
  for (const char* progId : {"Serdalon.PrjBrowse", "Serdalon.Gproject"}) {
    SCOPED_TRACE(progId);
    CLSID clsid;
    ASSERT_EQ(com::CLSIDFromProgID(progId, &clsid), S_OK);
    com::ComPtr<IDispatch> control;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, control.outVoid()),
              DISP_E_EXCEPTION);
    EXPECT_FALSE(control);
    const auto error = com::takeErrorInfo();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "The control needs a program that shows windows");
  }
  EXPECT_TRUE(loadedLibraryPath("libSerializeBrowser.so").empty());
  EXPECT_FALSE(loaded("libQt6Widgets.so.6"));
  // The library's own classes are made as before.
  EXPECT_TRUE(com::createObject<IDispatch>("Serdalon.MdbIndex"));
}

}  // namespace
