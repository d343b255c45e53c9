/*
 * Builds documents and spectra through automation and saves them with the serializer, so that
 * tests take the same path as a script. The fixture opens a database and registers the library of
 * the document classes in SetUp; only then can spectrum() and document() create anything. A test
 * usually makes spectra, puts them in a document, passes it to saveRaw() and checks the stored
 * rows with rows(). The small static helpers read members of the objects by name, and all saves
 * and counts go through the one open database.
 */
#pragma once
// Documents built and saved as a script client does: serializer, documents and spectra
// created by ProgID, members called by name.
#include "SchemaTestSupport.h"
#include "daotesting/Faults.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "interfaces/Spectrel.h"

namespace serialize::test {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

class DocumentTest : public SchemaTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    db = delivered("VornTemplate.mdb");
  }
  // A test that armed a fault may end early, so it is disarmed here for the next one.
  void TearDown() override { dao::clearFault(); }

  // The open database as clients hand it over.
  com::Variant database() { return com::Variant(static_cast<IDispatch*>(dao::automationOf(db).get())); }

  static com::Variant arrayOf(std::initializer_list<LONG> values) {
    // One dimension with lower bound 0: five values get the indices 0 to 4.
    com::SafeArray array(VT_I4, {{static_cast<ULONG>(values.size()), 0}});
    LONG i = 0;
    for (LONG v : values) {
      COM_CHECK(SafeArrayPutElement(array.get(), &i, &v));
      ++i;
    }
    // Detach takes the array from the local wrapper, which would otherwise destroy it on return.
    return com::Variant::fromArray(array.Detach());
  }
  static com::ComPtr<IDispatch> spectrum(std::initializer_list<LONG> counts = {5, 9, 14, 11, 6}) {
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    com::putProperty(spectrum.get(), "Data", arrayOf(counts));
    return spectrum;
  }
  static com::ComPtr<IDispatch> document(std::initializer_list<IDispatch*> spectra) {
    auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
    // A fixed date keeps saved rows the same from run to run; the .5 is noon.
    com::putProperty(doc.get(), "DocDate", com::Variant::fromDate(45001.5));
    for (IDispatch* s : spectra) com::callMethod(collection(doc.get(), "Datasets"), "Add", {com::Variant(s)});
    return doc;
  }
  // The pointer comes without a reference for the caller. It is usable only while the owner is
  // alive and keeps the collection.
  static IDispatch* collection(IDispatch* owner, const char* name) { return com::getProperty(owner, name).pdispVal; }
  // The index counts from 1, so the last spectrum is at spectrumCount().
  static IDispatch* spectrumOf(IDispatch* doc, long index) {
    return com::getProperty(collection(doc, "Datasets"), "Item", {com::Variant(index)}).pdispVal;
  }
  static long spectrumCount(IDispatch* doc) { return com::getProperty(collection(doc, "Datasets"), "Count").toLong(); }
  static long idOf(IDispatch* object) { return com::getProperty(object, "ID").toLong(); }
  static com::Variant propertyOf(IDispatch* owner, const char* name) {
    return com::getProperty(collection(owner, "Properties"), "Item", {com::Variant(name)});
  }
  static void addProperty(IDispatch* owner, const char* name, const com::Variant& value) {
    com::callMethod(collection(owner, "Properties"), "Add", {com::Variant(name), value});
  }

  // SaveRawDataUnit with the names passed by reference, as a script passes its variables.
  long saveRaw(IDispatch* doc, const std::string& project, const std::string& experiment,
               com::Variant appendOnly = com::Variant::missing(), com::Variant spec = com::Variant::missing(),
               com::Variant groupId = com::Variant::missing()) {
    // These variables must outlive the call, since the serializer gets references to them and may
    // write to them.
    com::Variant prj(project), exp(experiment), desc("the description");
    long result = com::callMethod(serializer.get(), "SaveRawDataUnit",
                                  {database(), com::Variant(doc), com::Variant::byRef(&prj), com::Variant::byRef(&exp),
                                   com::Variant::byRef(&desc), appendOnly, spec, groupId})
                      .toLong();
    // Only the project is checked to come back unchanged; the experiment and the description are
    // not looked at.
    EXPECT_EQ(prj.toString(), project);
    return result;
  }

  long rows(const std::string& sql) { return count(*db, sql); }

  std::shared_ptr<dao::Database> db;
  com::ComPtr<IDispatch> serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
};

}  // namespace serialize::test
