#pragma once
// Fakes of the ports that record every call as a line ("setCaption Vorn Capture (a.mdb)") and
// answer from fields a test sets.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vorncore/DocumentControlPort.h"
#include "vorncore/MainWindowPort.h"
#include "vorncore/ScriptHostPort.h"
#include "vorncore/ScriptPort.h"
#include "vorncore/ViewerControlPort.h"

namespace vorncore::testing {

// Mixed into each fake beside its port. Reading and clearing are public for the test, while adding
// a line is protected, so only the fakes can write to the log.
class CallLog {
 public:
  // Returns a reference to the live vector, not a copy. A reference kept by a test shows later
  // calls too and turns empty after clearCalls(), so copy the vector to compare before and after.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

 protected:
  // Const so that const port methods such as toolCount() can log as well. The line is taken by
  // value and moved in, which spares a second copy when the caller passes a temporary string.
  void record(std::string call) const { calls_.push_back(std::move(call)); }

 private:
  // Has to stay mutable: record() is const and still appends here.
  mutable std::vector<std::string> calls_;
};

class RecordingMainWindow : public MainWindowPort, public CallLog {
 public:
  void setCaption(const std::string& caption) override;
  void setBusyPointer(bool busy) override;
  int toolCount(const std::string& band) const override;
  void removeTool(const std::string& band, const std::string& name) override;
  void addTool(const std::string& band, const Tool& tool) override;
  void setToolChecked(const std::string& tool, bool checked) override;
  void setStatusText(int panel, const std::string& text) override;
  // C++ picks a default argument by the static type of the object, so this empty list serves calls
  // made on the fake itself, and calls through the port use the port's own default. Keep the two
  // the same.
  void stateEngine(const std::string& action, const std::vector<com::Variant>& values = {}) override;
  void fillList() override;
  void setTreeProject(const std::string& saved, const std::string& category, const std::string& recipe) override;
  void showMotionControlPanel(bool show) override;

  std::string caption;
  bool busy = false;
  // Maps a band name to its tools, kept in list order. Use find() or at() for it in const methods,
  // since operator[] isn't const and would insert an empty band for an unknown name.
  std::map<std::string, std::vector<Tool>> bands;
};

// Properties are pairs of overloads: the form without arguments reads, the form with one argument
// writes. Reads such as projectName() come straight from the field, so a test finds no trace of
// them in calls().
class RecordingDocumentControl : public DocumentControlPort, public CallLog {
 public:
  std::string projectName() const override { return project; }
  void projectName(const std::string& name) override;
  std::string expName() const override { return experiment; }
  void expName(const std::string& name) override;
  std::string expDesc() const override { return description; }
  void expDesc(const std::string& text) override;
  std::string defaultDataDir() const override { return dataDir; }
  void defaultDataDir(const std::string& path) override;
  long scriptCopyId() const override { return copyId; }
  void scriptCopyId(long id) override;
  void lockProjTxt(bool locked) override;
  void lockExptTxt(bool locked) override;
  void lockExpDesc(bool locked) override;
  bool loadDoc(const std::string& database, const std::string& project, const std::string& experiment,
               const std::string& description) override;
  void newDoc(const std::string& database, const std::string& project, const std::string& experiment,
              const std::string& comment) override;
  long curDocExist() override;
  void killAnExperiment(const std::string& database, const std::string& project,
                        const std::string& experiment) override;
  void killAProject(const std::string& database, const std::string& project) override;

  std::string project, experiment, description, dataDir;
  // Until something changes it, scriptCopyId() answers -1 rather than 0.
  long copyId = -1;
  bool loadDocAnswer = false;
  long docExistAnswer = 0;
};

// State is split over independent fields: setting scanning, for instance, leaves scanned and dirty
// as they were. A test has to set every field that the code under test will read.
class RecordingViewerControl : public ViewerControlPort, public CallLog {
 public:
  com::ComPtr<IEDoc> cdoc() const override { return document; }
  com::ComPtr<ISpectrumDataset> currentSpectrum() const override { return spectrum; }
  // Takes a raw pointer, while the getter hands out the ComPtr held in the spectrum field.
  void currentSpectrum(ISpectrumDataset* value) override;
  std::string dbPath() const override { return path; }
  bool isScanning() const override { return scanning; }
  void isScanning(bool value) override;
  bool docDirty() const override { return dirty; }
  void docDirty(bool value) override;
  void docPrefix(const std::string& prefix) override;
  void isTemp(bool temporary) override;
  // Reads the field named cycle. maxCycleAnswer is a separate field, and nothing here keeps the
  // first at or below the second.
  short currentCycle() const override { return cycle; }
  void currentCycle(short value) override;
  long currentGroupId() const override { return groupId; }
  void currentGroupId(long value) override;
  void currentElement(const std::string& element) override;
  short scriptLineNumber() const override { return lineNumber; }
  bool isScanned() const override { return scanned; }
  void projectName(const std::string& name) override;
  void experimentName(const std::string& name) override;
  void docDescription(const std::string& text) override;
  void appDir(const std::string& folder) override;
  void programDb(std::shared_ptr<dao::Database> db) override;
  bool newDocObj(const std::string& database, const std::string& project, const std::string& experiment,
                 const std::string& comment) override;
  void saveCDocInPlace() override;
  void toviTryLoadDoc(IEDoc* doc, bool& replace) override;
  void killExperiment(const std::string& database, const std::string& project, const std::string& experiment) override;
  void clear() override;
  bool isDpLoaded() const override { return dpLoaded; }
  void clearDp() override;
  void updateSpecList() override;
  void updateDocList() override;
  bool dpList(bool depthProfile) override;
  short maxCycle(ISpectrumDataset* dataset) override;
  void deleteGroup(long group, const std::string& element) override;
  void deleteSpectrum(short number) override;
  void unSetZoom() override;

  com::ComPtr<IEDoc> document;
  com::ComPtr<ISpectrumDataset> spectrum;
  std::string path;
  bool scanning = false;
  bool dirty = false;
  bool dpLoaded = false;
  bool scanned = false;
  short cycle = 0;
  short lineNumber = 0;
  short maxCycleAnswer = 0;
  long groupId = 0;
  std::shared_ptr<dao::Database> database;
};

class RecordingScript : public ScriptPort, public CallLog {
 public:
  void programDb(std::shared_ptr<dao::Database> db) override;
  void remoteDb(std::shared_ptr<dao::Database> db) override;
  void init() override;
  // Comes from copies alone and isn't tied to normal: with copies = 2 and normal left false,
  // scriptCount() gives 2 while normalExist() still gives false.
  int scriptCount() const override { return copies; }
  bool normalExist() const override { return normal; }
  bool inScan() const override { return scanning; }
  void inScan(bool value) override;
  bool loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                      const std::string& type, bool fromSaved) override;
  bool runCopy(const std::string& type) override;
  bool loadLast() override;
  bool loadLastRun() override;
  bool loadLastQuick() override;
  std::string lastNormalProject() const override { return normalProject; }
  std::string lastRunProject() const override { return runProject; }
  std::string lastQuickProject() const override { return quickProject; }
  std::string currentScriptName() const override { return scriptName; }
  void recordLastExp(const std::string& project, const std::string& experiment, const std::string& comment) override;
  bool changeScriptName(const std::string& type, const std::string& field, const std::string& text) override;
  bool savelastScript(const std::string& kind) override;
  void markLastScriptDirty() override;
  std::string lastRunRecipeName() const override { return lastRunRecipe; }
  bool savedirtyScript(const std::string& kind) override;
  void clearLocalScripts() override;
  void setScanning(bool value) override;

  std::shared_ptr<dao::Database> program;
  std::shared_ptr<dao::Database> remote;
  int copies = 0;
  bool normal = false;
  bool scanning = false;
  // Starts true, unlike normal and scanning, and none of the inline getters reads it.
  bool answer = true;
  std::string lastRunRecipe;
  std::string normalProject, runProject, quickProject, scriptName;
};

// Records the events as "CancelScanRequest" and "onsetscanning 1"; `onEvent` runs inside each.
class RecordingScriptHost : public ScriptHostPort, public CallLog {
 public:
  void CancelScanRequest() override;
  // The flag arrives by reference, so an implementation can change the caller's own variable.
  void onsetscanning(bool& scanning) override;
  // Empty until a test assigns it. Calling an empty std::function throws std::bad_function_call,
  // so code that runs it must check it first.
  std::function<void()> onEvent;
};

}  // namespace vorncore::testing
