#pragma once
// The import utility on a temporary machine root, driven as a user drives it: its workgroup
// installed, the template database in the program folder, data files written into the data
// folder, and the documents and databases it leaves read back beneath it.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MainForm.h"
#include "ShellViews.h"
#include "dao/IntegrityCheck.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "serializetesting/TestWorkgroup.h"
#include "spectrelcoretesting/ZuziviFiles.h"
#include "testing/TempMachineRoot.h"
#include "uitesting/UiTest.h"

namespace legacin::test {

namespace stdfs = std::filesystem;
using com::callMethod;
using com::getProperty;
using com::Variant;

// A region of two points, as the files of the tests hold them.
inline std::string twoPointRegion(int first) {
  return zuzivifiles::region({"det_ms=100"}, zuzivifiles::dataArray({first, first + 1}));
}

// The values of a dataset's counts, one text.
inline std::string countsText(const Variant& data) {
  if (!(data.vt & VT_ARRAY) || !data.parray) return "-";
  LONG low = 0, high = -1;
  SafeArrayGetLBound(data.parray, 1, &low);
  SafeArrayGetUBound(data.parray, 1, &high);
  std::string text;
  for (LONG i = low; i <= high; ++i) {
    VARIANT element;
    VariantInit(&element);
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(data.parray, &type);
    if (type == VT_VARIANT) {
      SafeArrayGetElement(data.parray, &i, &element);
    } else {
      element.vt = type;
      SafeArrayGetElement(data.parray, &i, &element.lVal);
    }
    text += Variant(element).toString() + " ";
    VariantClear(&element);
  }
  return text;
}

// What a document holds of its spectra, one line each.
inline std::string describe(IDispatch* doc) {
  std::string text = getProperty(doc, "DocDescription").toString() + "\n";
  IDispatch* datasets = getProperty(doc, "Datasets").pdispVal;
  for (long i = 1; i <= getProperty(datasets, "Count").toLong(); ++i) {
    Variant dataset = getProperty(datasets, "Item", {Variant(i)});
    IDispatch* d = dataset.pdispVal;
    for (const char* member : {"Name", "Npts", "LowBe", "DBe", "NScans", "Method", "DetWidth"})
      text += getProperty(d, member).toString() + "|";
    text += countsText(getProperty(d, "Data")) + "\n";
  }
  return text;
}

inline std::string fileBytes(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LegacinTest : public ui::testing::UiTest {
 protected:
  LegacinTest() {
    serialize::test::installTestWorkgroup();
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    stdfs::copy_file(templateFile(), fs::programFolder() / "VornTemplate.mdb");
    stdfs::create_directories(files());
  }

  static stdfs::path templateFile() { return stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb"; }
  // The folder the window starts in, under the data folder.
  stdfs::path files() const { return fs::dataFolder() / "Steel"; }

  stdfs::path write(const stdfs::path& relative, const std::string& bytes) const {
    const stdfs::path path = files() / relative;
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  stdfs::path copySample(const std::string& name) const {
    stdfs::copy_file(SAMPLE_FILE, files() / name);
    return files() / name;
  }

  // A new project database from the template, in the data folder.
  std::string newDatabase(const std::string& name) const {
    const stdfs::path path = fs::dataFolder() / name;
    stdfs::copy_file(templateFile(), path);
    return path.string();
  }

  MainForm& form() {
    if (!form_) {
      form_ = std::make_unique<MainForm>(files());
      form_->show();
    }
    return *form_;
  }
  template <class Widget>
  Widget* widget(const char* name) {
    auto* found = form().template findChild<Widget*>(name);
    EXPECT_TRUE(found) << name;
    return found;
  }
  QListWidget& fileView() { return *form().views().fileView(); }
  QPushButton& button(const char* name) { return *widget<QPushButton>(name); }
  void click(const char* name) { QTest::mouseClick(&button(name), Qt::LeftButton); }
  void setDestination(const std::string& path) {
    widget<QLineEdit>("EdtDstPath")->setText(QString::fromStdString(path));
  }

  QListWidgetItem* item(const std::string& name) {
    auto found = fileView().findItems(QString::fromStdString(name), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << name;
    return found.isEmpty() ? nullptr : found.first();
  }
  std::vector<std::string> itemNames() {
    std::vector<std::string> names;
    for (int i = 0; i < fileView().count(); ++i) names.push_back(fileView().item(i)->text().toStdString());
    return names;
  }
  void clickItem(QListWidgetItem* item, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(fileView().viewport(), Qt::LeftButton, modifiers, fileView().visualItemRect(item).center());
  }
  void doubleClick(QListWidgetItem* item) { doubleClickIn(fileView(), item); }
  // A person's double click: a click, then the second press that the system reports as a double click.
  static void doubleClickIn(QListWidget& list, QListWidgetItem* item) {
    const QPoint at = list.visualItemRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  }

  // The raw units of a database, (id, project, experiment), in the order saved.
  struct RawUnit {
    long id;
    std::string project, experiment;
  };
  std::vector<RawUnit> rawUnits(const std::string& path) {
    auto db = engine.OpenDatabase(path);
    auto rs = db->OpenRecordset("SELECT DocID, Project, Experiment FROM RawtblDoc ORDER BY DocID");
    std::vector<RawUnit> units;
    for (; !rs->Eof(); rs->MoveNext())
      units.push_back(
          {rs->Fields(0L)->Value().toLong(), rs->Fields(1L)->Value().toString(), rs->Fields(2L)->Value().toString()});
    db->Close();
    return units;
  }
  // The raw unit loaded back through the serializer.
  std::string loadRaw(const std::string& path, long id) {
    auto db = engine.OpenDatabase(path);
    Variant doc = callMethod(serializer.get(), "LoadRawUnit",
                             {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), Variant(id), Variant()});
    std::string text = describe(doc.pdispVal);
    db->Close();
    return text;
  }
  // The file imported and saved straight through the engine and serializer into a database
  // of its own; what its raw unit loads back as.
  std::string savedDirectly(const stdfs::path& file) {
    const std::string path = (fs::dataFolder() / ("direct-" + file.filename().string() + ".mdb")).string();
    stdfs::remove(path);
    stdfs::copy_file(templateFile(), path);
    auto db = engine.OpenDatabase(path);
    auto reduction = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
    Variant doc = callMethod(reduction.get(), "ImportSpectra", {Variant(file.string()), Variant(3)});
    com::putProperty(doc.pdispVal, "DocPath", Variant(file.string()));
    Variant message("");
    callMethod(serializer.get(), "SaveZuziviImport",
               {Variant(static_cast<IDispatch*>(dao::automationOf(db).get())), doc, Variant::byRef(&message)});
    db->Close();
    return loadRaw(path, rawUnits(path).back().id);
  }

  ::testing::TempMachineRoot root;
  dao::DBEngine engine;
  com::ComPtr<IDispatch> serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  std::unique_ptr<MainForm> form_;
};

}  // namespace legacin::test
