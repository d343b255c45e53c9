#pragma once
// The fixture of the document database path's tests: a project database made from the
// template, a viewer and documents with every kind of object below their datasets.
#include <filesystem>
#include <string>
#include <vector>

#include "DocumentBuilder.h"
#include "LoadSaveDoc.h"
#include "ViewerTest.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"

namespace viewer::test {

class LoadSaveDocTest : public ViewerTest {
 protected:
  LoadSaveDocTest() : viewer(makeViewer()) {
    EXPECT_EQ(com::registerServerLibrary(SERIALIZE_LIBRARY), S_OK);
    path = (fs::programFolder() / "project.mdb").string();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
  }
  ~LoadSaveDocTest() override { setSaveCheckpoint(nullptr); }

  // A whole number the statement gives.
  long rows(const std::string& sql) {
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    return db->OpenRecordset(sql, dao::dbOpenSnapshot)->Fields(0L)->Value().toLong();
  }
  void show(IEDoc* doc, const char* prefix) {
    putProperty(viewer.get(), "docPrefix", Variant(prefix));
    COM_CHECK(viewer->putref_cdoc(doc));
  }

  com::ComPtr<_ViewCtl> viewer;
  std::string path;
};

}  // namespace viewer::test
