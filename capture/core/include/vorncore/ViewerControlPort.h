#pragma once
// What the core asks of the viewer control.
#include <memory>
#include <string>

#include "com/ComPtr.h"
#include "interfaces/Spectrel.h"

namespace dao {
class Database;
}

namespace vorncore {

class ViewerControlPort {
 public:
  virtual ~ViewerControlPort() = default;

  virtual com::ComPtr<IEDoc> cdoc() const = 0;
  virtual com::ComPtr<ISpectrumDataset> currentSpectrum() const = 0;
  virtual void currentSpectrum(ISpectrumDataset* spectrum) = 0;
  virtual std::string dbPath() const = 0;
  virtual bool isScanning() const = 0;
  virtual void isScanning(bool scanning) = 0;
  virtual bool docDirty() const = 0;
  virtual void docDirty(bool dirty) = 0;
  virtual void docPrefix(const std::string& prefix) = 0;
  virtual void isTemp(bool temporary) = 0;
  // The depth-profile cycle and group the viewer shows.
  virtual short currentCycle() const = 0;
  virtual void currentCycle(short cycle) = 0;
  virtual long currentGroupId() const = 0;
  virtual void currentGroupId(long groupId) = 0;
  virtual void currentElement(const std::string& element) = 0;
  // The header of the spectrum shown: its script line and whether it is scanned.
  virtual short scriptLineNumber() const = 0;
  virtual bool isScanned() const = 0;
  virtual void projectName(const std::string& name) = 0;
  virtual void experimentName(const std::string& name) = 0;
  virtual void docDescription(const std::string& text) = 0;
  virtual void appDir(const std::string& folder) = 0;
  virtual void programDb(std::shared_ptr<dao::Database> db) = 0;

  virtual bool newDocObj(const std::string& database, const std::string& project, const std::string& experiment,
                         const std::string& comment) = 0;
  virtual void saveCDocInPlace() = 0;
  // Makes `doc` the viewer's document or adds its spectra; `replace` may be set on return.
  virtual void toviTryLoadDoc(IEDoc* doc, bool& replace) = 0;
  virtual void killExperiment(const std::string& database, const std::string& project,
                              const std::string& experiment) = 0;
  virtual void clear() = 0;
  virtual bool isDpLoaded() const = 0;
  virtual void clearDp() = 0;
  virtual void updateSpecList() = 0;
  virtual void updateDocList() = 0;
  virtual bool dpList(bool depthProfile) = 0;
  virtual short maxCycle(ISpectrumDataset* spectrum) = 0;
  // "*" as element removes every spectrum of the group.
  virtual void deleteGroup(long groupId, const std::string& element) = 0;
  virtual void deleteSpectrum(short number) = 0;
  virtual void unSetZoom() = 0;
};

}  // namespace vorncore
