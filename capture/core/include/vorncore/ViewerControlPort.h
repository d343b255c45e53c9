#pragma once
// What the core asks of the viewer control.
#include <memory>
#include <string>

namespace dao {
class Database;
}

namespace vorncore {

class ViewerControlPort {
 public:
  virtual ~ViewerControlPort() = default;

  virtual std::string dbPath() const = 0;
  virtual bool isScanning() const = 0;
  virtual void isScanning(bool scanning) = 0;
  virtual bool docDirty() const = 0;
  virtual void docDirty(bool dirty) = 0;
  virtual void docPrefix(const std::string& prefix) = 0;
  virtual void projectName(const std::string& name) = 0;
  virtual void experimentName(const std::string& name) = 0;
  virtual void docDescription(const std::string& text) = 0;
  virtual void appDir(const std::string& folder) = 0;
  virtual void programDb(std::shared_ptr<dao::Database> db) = 0;

  virtual bool newDocObj(const std::string& database, const std::string& project, const std::string& experiment,
                         const std::string& comment) = 0;
  virtual void saveCDocInPlace() = 0;
  virtual void killExperiment(const std::string& database, const std::string& project,
                              const std::string& experiment) = 0;
  virtual void clear() = 0;
  virtual bool isDpLoaded() const = 0;
  virtual void clearDp() = 0;
  virtual void updateSpecList() = 0;
  virtual void unSetZoom() = 0;
};

}  // namespace vorncore
