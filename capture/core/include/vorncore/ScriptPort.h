#pragma once
// What the core asks of the script object.
#include <memory>
#include <string>

namespace dao {
class Database;
}

namespace vorncore {

class ScriptPort {
 public:
  virtual ~ScriptPort() = default;

  virtual void programDb(std::shared_ptr<dao::Database> db) = 0;
  // The open project database, from which recipes and templates are copied.
  virtual void remoteDb(std::shared_ptr<dao::Database> db) = 0;
  virtual void init() = 0;
  virtual int scriptCount() const = 0;
  virtual bool normalExist() const = 0;
  virtual bool inScan() const = 0;
  virtual void inScan(bool scanning) = 0;

  virtual bool loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                              const std::string& type, bool fromSaved) = 0;
  virtual bool runCopy(const std::string& type) = 0;
  // Shows the "Normal", "Last Run" or "Quick" working copy; false when there is none.
  virtual bool loadLast() = 0;
  virtual bool loadLastRun() = 0;
  virtual bool loadLastQuick() = 0;
  // The database path of the working copy; empty when there is none.
  virtual std::string lastNormalProject() const = 0;
  virtual std::string lastRunProject() const = 0;
  virtual std::string lastQuickProject() const = 0;
  virtual std::string currentScriptName() const = 0;
  virtual void recordLastExp(const std::string& project, const std::string& experiment, const std::string& comment) = 0;
  virtual bool changeScriptName(const std::string& type, const std::string& field, const std::string& text) = 0;
  virtual bool savelastScript(const std::string& kind) = 0;
  virtual void markLastScriptDirty() = 0;
  virtual std::string lastRunRecipeName() const = 0;
  virtual bool savedirtyScript(const std::string& kind) = 0;
  virtual void clearLocalScripts() = 0;
  virtual void setScanning(bool scanning) = 0;
};

}  // namespace vorncore
