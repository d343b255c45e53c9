/*
 * Lets a test write a project database, open it in a browser and read back what a user and a host
 * would see. newProject gives an open database, saveRaw puts a raw unit into it, and saveReduced
 * hangs a document under that unit, so it needs the id saveRaw returned. The tree is then read
 * with treeText or operated with find and click, while BrowserSink, connected through Advised,
 * turns each event into a line of text to compare.
 */
#pragma once
// Project databases written by the serializer in a temporary machine root with its workgroup,
// and the browser as a host reaches it: by ProgID, members by name, events through a sink.
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PrjBrowseObject.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "interfaces/Serdalon.h"
#include "serializetesting/TestWorkgroup.h"
#include "testing/TempMachineRoot.h"
#include "uitesting/UiTest.h"

namespace serialize::test {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

// What a host sees of the browser's events: one line per event, "Raw Data|Raw|<id>|<dbname>".
class BrowserSink : public com::Object<com::Dual<__PrjBrowse>> {
 public:
  HRESULT RawNodeClicked(INode** node, _MdbRawDataUnit** req, BSTR* dbname) override {
    return note(*node, "Raw", *req, *dbname);
  }
  HRESULT DredNodeClicked(INode** node, _MdbDatesetUnit** req, BSTR* dbname) override {
    return note(*node, "Dred", *req, *dbname);
  }
  HRESULT SpectrumNodeClicked(INode** node, _MdbSpectrumDataset** req, BSTR* dbname) override {
    return note(*node, "Spectrum", *req, *dbname);
  }
  HRESULT LabelNodeClicked(INode** node, BSTR* dbname) override { return note(*node, "Label", nullptr, *dbname); }

  std::vector<std::string> events;
  com::ComPtr<IDispatch> lastObject;
  com::ComPtr<INode> lastNode;

 private:
  // Shared by the four handlers. A label carries no object, so its id field stays empty and two
  // bars follow each other, and lastObject becomes null.
  HRESULT note(INode* node, const char* kind, IDispatch* req, BSTR dbname) {
    com::Bstr text;
    node->get_Text(text.out());
    lastNode = node;
    lastObject = req;
    events.push_back(text.str() + "|" + kind + "|" + (req ? getProperty(req, "id").toString() : "") + "|" +
                     std::string(com::view(dbname)));
    return S_OK;
  }
};

// Advises a sink on an object's default events until it goes.
class Advised {
 public:
  // Both the connection point and the cookie are kept, because Unadvise must be called on the
  // point that issued the cookie.
  Advised(IUnknown* source, const IID& events, IDispatch* sink) {
    COM_CHECK(
        com::ComPtr<IUnknown>(source).query<IConnectionPointContainer>()->FindConnectionPoint(events, point_.out()));
    COM_CHECK(point_->Advise(sink, &cookie_));
  }
  ~Advised() { point_->Unadvise(cookie_); }

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

class BrowserTest : public ui::testing::UiTest {
 protected:
  // The members are built before this body runs, so the serializer is created before the workgroup
  // is installed and SPECTREL_LIBRARY is registered. A member initializer in this class cannot
  // count on either step.
  BrowserTest() {
    installTestWorkgroup();
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
  }

  std::string path(const std::string& file) const { return (root.path() / file).string(); }

  // A new project database from the delivered template, open.
  std::shared_ptr<dao::Database> newProject(const std::string& file) {
    // copy_file throws if the target exists, so a test can use each file name only once.
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path(file));
    return engine.OpenDatabase(path(file));
  }

  static com::ComPtr<IDispatch> document(const std::vector<std::string>& spectra) {
    auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
    putProperty(doc.get(), "DocDate", Variant::fromDate(45001.5));
    for (const std::string& name : spectra) {
      auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
      // Five elements from lower bound 0, filled with 10 to 14. With the start of 280.5 and the
      // step of 0.25 set below, 280.5 + 5 × 0.25 = 281.75, which matches the 281.8 in a node's
      // text.
      com::SafeArray counts(VT_I4, {{5, 0}});
      for (LONG i = 0; i < 5; ++i) {
        LONG v = 10 + i;
        COM_CHECK(SafeArrayPutElement(counts.get(), &i, &v));
      }
      // Detach gives up ownership, so counts does not destroy the array handed to the Variant.
      putProperty(spectrum.get(), "Data", Variant::fromArray(counts.Detach()));
      putProperty(spectrum.get(), "Name", Variant(name));
      putProperty(spectrum.get(), "LowBe", Variant(280.5));
      putProperty(spectrum.get(), "DBe", Variant(0.25));
      callMethod(getProperty(doc.get(), "Datasets").pdispVal, "Add", {Variant(spectrum.get())});
    }
    return doc;
  }

  static Variant databaseOf(const std::shared_ptr<dao::Database>& db) {
    return Variant(static_cast<IDispatch*>(dao::automationOf(db).get()));
  }

  // SaveRawDataUnit of a document with these spectra; the unit's id.
  long saveRaw(const std::shared_ptr<dao::Database>& db, const std::string& project, const std::string& experiment,
               const std::vector<std::string>& spectra) {
    // Passed by reference below, so these are named variables that live until the call returns.
    Variant prj(project), exp(experiment), desc("");
    return callMethod(serializer.get(), "SaveRawDataUnit",
                      {databaseOf(db), Variant(document(spectra).get()), Variant::byRef(&prj), Variant::byRef(&exp),
                       Variant::byRef(&desc)})
        .toLong();
  }

  // SaveEdoc of a reduced document under the raw unit; its id.
  long saveReduced(const std::shared_ptr<dao::Database>& db, long rawId, const std::string& name,
                   const std::vector<std::string>& spectra) {
    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    callMethod(index.get(), "ScanFile", {Variant(db->Name())});
    Variant unit = callMethod(index.get(), "LookupRawDatasetUnitById", {Variant(rawId)});
    auto doc = document(spectra);
    putProperty(doc.get(), "DocName", Variant(name));
    // SaveEdoc receives only the database and the document, so the parent raw unit travels as a
    // property and has to be added before saving.
    callMethod(getProperty(doc.get(), "Properties").pdispVal, "Add", {Variant("RawDataUnit"), unit});
    return callMethod(serializer.get(), "SaveEdoc", {databaseOf(db), Variant(doc.get())}).toLong();
  }

  // The texts of the tree, one line per node, indented by two blanks a level.
  static std::string treeText(const QTreeWidget& tree) {
    std::string out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      out += std::string(2 * depth, ' ') + item->text(0).toStdString() + "\n";
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i), 0);
    return out;
  }

  // The first node with this text, searched depth first.
  static QTreeWidgetItem* find(const QTreeWidget& tree, const std::string& text) {
    auto items = tree.findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
  }

  static void click(QTreeWidget& tree, QTreeWidgetItem* item) {
    // visualItemRect is in viewport coordinates, so the item is scrolled into view first;
    // otherwise its centre could lie outside the area that receives the click.
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
  }

  ::testing::TempMachineRoot root;
  // Declared after root, so the engine and the serializer are destroyed before it.
  dao::DBEngine engine;
  com::ComPtr<IDispatch> serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
};

}  // namespace serialize::test
