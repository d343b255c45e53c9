/*
 * Builds the log line for one imported file. A saved file's line names the database and, if the
 * document has a "RawDataUnit" object, that object's project and experiment.
 */
#include "ImportResult.h"

#include "com/Dispatch.h"
#include "com/ErrorInfo.h"

namespace legacin {
namespace {

// The document's "RawDataUnit" entry, or none; a missing entry leaves no error behind.
com::ComPtr<IDispatch> rawDataUnit(IEDoc* doc) {
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(doc->get_Properties(properties.out()));
  com::Variant unit;
  if (FAILED(properties->get_Item(com::Variant("RawDataUnit"), &unit))) {
    // Clears the thread's error object, so that a later failure is not reported with this one's
    // text.
    SetErrorInfo(0, nullptr);
    return nullptr;
  }
  return unit.vt == VT_DISPATCH ? com::ComPtr<IDispatch>(unit.pdispVal) : nullptr;
}

}  // namespace

std::string ImportResult(const std::string& file, const std::string& database, long docId, const std::string& reason,
                         IEDoc* doc) {
  // Returns before doc is used, so a file that was not saved needs no document.
  if (docId == 0) return "\r\nNot saved " + file + ": " + reason;
  std::string line = "\r\nSaved " + file + " to " + database;
  if (auto unit = rawDataUnit(doc))
    line += ":" + com::getProperty(unit.get(), "Project").toString() + ":" +
            com::getProperty(unit.get(), "Experiment").toString();
  return line;
}

}  // namespace legacin
