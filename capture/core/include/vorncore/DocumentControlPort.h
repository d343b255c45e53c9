#pragma once
// What the core asks of the document control.
#include <string>

namespace vorncore {

class DocumentControlPort {
 public:
  virtual ~DocumentControlPort() = default;

  virtual std::string projectName() const = 0;
  virtual void projectName(const std::string& name) = 0;
  virtual std::string expName() const = 0;
  virtual void expName(const std::string& name) = 0;
  virtual std::string expDesc() const = 0;
  virtual void expDesc(const std::string& text) = 0;
  virtual std::string defaultDataDir() const = 0;
  virtual void defaultDataDir(const std::string& path) = 0;
  virtual long scriptCopyId() const = 0;
  virtual void scriptCopyId(long id) = 0;

  virtual void lockProjTxt(bool locked) = 0;
  virtual void lockExptTxt(bool locked) = 0;
  virtual void lockExpDesc(bool locked) = 0;

  virtual bool loadDoc(const std::string& database, const std::string& project, const std::string& experiment,
                       const std::string& description) = 0;
  virtual void newDoc(const std::string& database, const std::string& project, const std::string& experiment,
                      const std::string& comment) = 0;
  // 0 nothing stored, 1 raw data only, -1 raw data with reduced documents.
  virtual long curDocExist() = 0;
  // The document has changes not yet stored; storing it, and closing it.
  virtual bool isDirty() const = 0;
  virtual void saveCurrentDoc() = 0;
  virtual void closeDoc() = 0;
  virtual void killAnExperiment(const std::string& database, const std::string& project,
                                const std::string& experiment) = 0;
  virtual void killAProject(const std::string& database, const std::string& project) = 0;

  // The scan list's own handling of a key pressed with Shift or Ctrl.
  virtual void Scanlist_KeyDown(short& keycode, short& shift) = 0;
};

}  // namespace vorncore
