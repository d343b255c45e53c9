#pragma once
// Fakes of the ports that record every call as a line ("setCaption Vorn Capture (a.mdb)") and
// answer from fields a test sets, or from `answers` by member name ("GetNextGrpNum"; an out
// argument by member and argument, "GetLastScanInfo.project"). A put stores its value there.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/Variant.h"
#include "vorncore/DocumentControlPort.h"
#include "vorncore/MainWindowPort.h"
#include "vorncore/RunEnginePort.h"
#include "vorncore/ScriptHostPort.h"
#include "vorncore/ScriptPort.h"
#include "vorncore/ViewerControlPort.h"

namespace vorncore::testing {

// Holds the log and the map of answers for one fake. Both belong to the object, so two fakes share
// neither lines nor answers, and the same member name can have a different answer in each.
class CallLog {
 public:
  const std::vector<std::string>& calls() const { return calls_; }
  // Empties the lines only. Entries in answers stay, so a test can arrange its state through the
  // setters, clear the log and then check just the calls that follow.
  void clearCalls() { calls_.clear(); }

  // Open to the test in both directions: fill it before the run to choose results, or read it
  // afterwards to see the last value put. The key is a bare member name, so a getter and setter
  // overload share one entry, and a put replaces what the test had set there.
  std::map<std::string, com::Variant> answers;

 protected:
  // Const, because call() is const and is used by const getters. Those getters could not log
  // otherwise.
  void record(std::string call) const { calls_.push_back(std::move(call)); }
  // Records "<member> <values>" and answers the member's set value, empty when none is set.
  com::Variant call(const std::string& member, std::initializer_list<com::Variant> values = {}) const;
  // Records "<member> <value>" and keeps the value as the member's answer.
  void put(const std::string& member, const com::Variant& value);
  // Sets an out argument from its answer, when one is set.
  void out(const std::string& member, const std::string& argument, std::string& value) const;

 private:
  // Mutable for the sake of record(), which appends from const methods.
  mutable std::vector<std::string> calls_;
};

// Combines the two kinds of answer: scalar properties go through the map, while the tree, the
// recordsets, the motor pointers and the tool bands have fields of their own.
class RecordingMainWindow : public MainWindowPort, public CallLog {
 public:
  void setCaption(const std::string& caption) override;
  void setBusyPointer(bool busy) override;
  int toolCount(const std::string& band) const override;
  void removeTool(const std::string& band, const std::string& name) override;
  void addTool(const std::string& band, const Tool& tool) override;
  void setToolChecked(const std::string& tool, bool checked) override;
  void setStatusText(int panel, const std::string& text) override;
  // The default argument is chosen by static type, so keep this empty list equal to the default in
  // the port. Otherwise a call on the fake and a call through the port would pass different
  // values.
  void stateEngine(const std::string& action, const std::vector<com::Variant>& values = {}) override;
  void fillList() override;
  // The path is logged but does not choose the answer, so every path gets the same one. With
  // nothing set, the result is whatever toBool() makes of an empty Variant; set
  // answers["LoadProject"] when the test depends on it.
  bool LoadProject(const std::string& path) override { return call("LoadProject", {path}).toBool(); }
  void setTreeProject(const std::string& saved, const std::string& category, const std::string& recipe) override;
  void showMotionControlPanel(bool show) override;
  std::string motorsEnableTag() const override { return call("motorsEnableTag").toString(); }

  // Only logs the tool name. The result of call() is dropped, and no state of the fake changes as
  // it might after a real click.
  void ActiveBar1_Click(const std::string& tool) override { call("ActiveBar1_Click", {tool}); }
  // Reading through call() adds a line as well. A test that compares the whole log must therefore
  // expect a "ScriptTab" line for each read, not just the lines from writes.
  short ScriptTab() const override { return call("ScriptTab").toShort(); }
  // Shares its key with the getter above: after ScriptTab(2) the getter returns 2, until a test or
  // another put replaces the entry.
  void ScriptTab(short tab) override { put("ScriptTab", tab); }
  short RecipeView() const override { return call("RecipeView").toShort(); }
  void RecipeView(short index) override { put("RecipeView", index); }
  std::vector<TreeNode> TreeView1() const override;
  void TreeView1Selected(int node) override;
  // There is no getter for this one, so a test checks the last state in
  // answers["TreeView1Enabled"] or in the log.
  void TreeView1Enabled(bool enabled) override { put("TreeView1Enabled", enabled); }
  std::shared_ptr<dao::Recordset> ProjectsDB() const override;
  std::string CurrentProject() const override { return call("CurrentProject").toString(); }
  void STrack(double position, double counts, bool energyAxis) override {
    call("STrack", {position, counts, energyAxis});
  }
  void frmHelpInfo(const std::map<std::string, std::string>& labels) override;
  std::string MotionInterfaceType() const override { return call("MotionInterfaceType").toString(); }
  // Writes only its own entry. The axis flags and MotionInstalled below are just as independent:
  // AxisXInstalled(true) does not make MotionInstalled() true, so a test sets each one it needs.
  void MotionInterfaceType(const std::string& value) override { put("MotionInterfaceType", value); }
  bool AxisXInstalled() const override { return call("AxisXInstalled").toBool(); }
  void AxisXInstalled(bool value) override { put("AxisXInstalled", value); }
  bool AxisYInstalled() const override { return call("AxisYInstalled").toBool(); }
  void AxisYInstalled(bool value) override { put("AxisYInstalled", value); }
  bool AxisZInstalled() const override { return call("AxisZInstalled").toBool(); }
  void AxisZInstalled(bool value) override { put("AxisZInstalled", value); }
  bool AxisRInstalled() const override { return call("AxisRInstalled").toBool(); }
  void AxisRInstalled(bool value) override { put("AxisRInstalled", value); }
  bool MotionInstalled() const override { return call("MotionInstalled").toBool(); }
  void MotionInstalled(bool value) override { put("MotionInstalled", value); }
  double RAxisResolution() const override { return call("RAxisResolution").toDouble(); }
  void RAxisResolution(double value) override { put("RAxisResolution", value); }
  // Has its own key and is not linked to EtchTimer(bool) further down. Switching the timer on or
  // off leaves the tag unchanged.
  long EtchTimerTag() const override { return call("EtchTimerTag").toLong(); }
  void EtchTimerTag(long value) override { put("EtchTimerTag", value); }
  std::string CurrentRunKind() const override { return call("CurrentRunKind").toString(); }
  void CurrentRunKind(const std::string& value) override { put("CurrentRunKind", value); }
  bool avoidsetfocus() const override { return call("avoidsetfocus").toBool(); }
  void avoidsetfocus(bool value) override { put("avoidsetfocus", value); }
  com::ComPtr<ITarnexMotorControl> glb_Motors() const override;
  com::ComPtr<IIPMotorController> glb_IPMotors() const override;
  // Starts no timer. It keeps the last switch state in answers["EtchTimer"], and a test that needs
  // the timer's effect has to call the code for it directly.
  void EtchTimer(bool enabled) override { put("EtchTimer", enabled); }
  void ScannedTimer(bool enabled) override { put("ScannedTimer", enabled); }
  void UnScannedtimer(bool enabled) override { put("UnScannedtimer", enabled); }
  // This fake has no setter for it, nor for Experimentname and UserTxt below, so these inputs come
  // only from what the test puts in answers.
  short Appendchk() const override { return call("Appendchk").toShort(); }
  std::string Experimentname() const override { return call("Experimentname").toString(); }
  std::string UserTxt() const override { return call("UserTxt").toString(); }
  void ExperimentRS(std::shared_ptr<dao::Recordset> rows) override;
  void ExpListRS(std::shared_ptr<dao::Recordset> rows) override;
  // Each put replaces the one before, so answers holds just the last text shown. Use calls() to
  // check a sequence of texts.
  void BigDisplay(const std::string& text) override { put("BigDisplay", text); }
  long Left() const override { return call("Left").toLong(); }
  long Top() const override { return call("Top").toLong(); }
  // Taken from the map and not from the size of pop2Entries. A test that fills pop2Entries with
  // three texts also has to set answers["Pop2Count"] to 3, or the count and the list disagree.
  short Pop2Count() const override { return call("Pop2Count").toShort(); }
  std::string Pop2Text(short entry) const override;
  // Logs the position, x before y, and returns at once without waiting for a choice.
  void Pop2Show(long x, long y) override { call("Pop2Show", {x, y}); }
  // The fields are passed by reference, so the dialog's edits travel back through them, and the
  // short is the separate result of the dialog.
  short frmSaveRecipe(const std::string& caption, RecipeFields& fields) override;
  short frmSaveRecipeAs(RecipeFields& fields) override;
  void frmSaveExp(RecipeFields& fields) override;

  std::vector<TreeNode> tree;
  // Shared pointers, so a recordset kept here stays alive at least as long as the fake or until
  // the pointer is replaced.
  std::shared_ptr<dao::Recordset> projects, experimentRows, expListRows;
  com::ComPtr<ITarnexMotorControl> motors;
  com::ComPtr<IIPMotorController> ipMotors;
  std::vector<std::string> pop2Entries;

  std::string caption;
  bool busy = false;
  std::map<std::string, std::vector<Tool>> bands;

 private:
  // Private helper for dialogs that hand back a RecipeFields. It is const because it changes the
  // caller's fields and not the fake.
  void outFields(const std::string& member, RecipeFields& fields) const;
};

// The names, description, folder and copy id are read from fields and leave no line, while
// isDirty() goes through the map and does. Setting answers["projectName"] therefore has no effect
// on projectName(); set project instead.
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
  // Not connected to the two calls below: saveCurrentDoc() and closeDoc() leave the answer as it
  // is. If the code under test saves and then asks again, it gets the same reply unless the test
  // changes answers["isDirty"] in between.
  bool isDirty() const override { return call("isDirty").toBool(); }
  void saveCurrentDoc() override { call("saveCurrentDoc"); }
  void closeDoc() override { call("closeDoc"); }
  void killAnExperiment(const std::string& database, const std::string& project,
                        const std::string& experiment) override;
  void killAProject(const std::string& database, const std::string& project) override;
  // Both arguments are references, so an implementation can change the key for the caller, in the
  // usual way of a key event handler.
  void Scanlist_KeyDown(short& keycode, short& shift) override;

  std::string project, experiment, description, dataDir;
  // A fresh fake reports -1 as its script copy id, not 0.
  long copyId = -1;
  bool loadDocAnswer = false;
  long docExistAnswer = 0;
};

// The largest fake, with three groups of members: state in fields, read without logging;
// properties passed through the map as Variants; and actions that only leave a line. Several names
// look alike but are stored apart, such as cycle() and currentCycle().
class RecordingViewerControl : public ViewerControlPort, public CallLog {
 public:
  com::ComPtr<IEDoc> cdoc() const override { return document; }
  com::ComPtr<ISpectrumDataset> currentSpectrum() const override { return spectrum; }
  void currentSpectrum(ISpectrumDataset* value) override;
  std::string dbPath() const override { return path; }
  bool isScanning() const override { return scanning; }
  void isScanning(bool value) override;
  bool docDirty() const override { return dirty; }
  void docDirty(bool value) override;
  void docPrefix(const std::string& prefix) override;
  void isTemp(bool temporary) override;
  // The field is called currentCycleValue because this class also has cycle() methods, and C++
  // doesn't allow a data member and a method of the same name in one class.
  short currentCycle() const override { return currentCycleValue; }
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
  // The default is taken from the static type, so it must match the port's for calls on the fake
  // and through the port to mean the same.
  void saveCDocInPlace(bool appendOnly = false) override;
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

  // Stores the value twice because the getter reads path and not the map. After dbPath("a.mdb")
  // both answers["dbPath"] and path hold "a.mdb"; without the second line dbPath() would go on
  // returning the old path. A test that prepares the path itself must set path.
  void dbPath(const std::string& value) override {
    put("dbPath", value);
    path = value;
  }
  std::string docPrefix() const override { return call("docPrefix").toString(); }
  bool isTemp() const override { return call("isTemp").toBool(); }
  // Copies the line into lineNumber too, the field that scriptLineNumber() returns. The map entry
  // alone would not reach that getter.
  void scriptLineNumber(short line) override {
    put("scriptLineNumber", line);
    lineNumber = line;
  }
  // Same double write: the getter reads scanned, so the flag has to be set there as well as in the
  // map. It does not touch scanning, which isScanning() returns.
  void isScanned(bool value) override {
    put("isScanned", value);
    scanned = value;
  }
  void miParent(const com::Variant& window) override { put("miParent", window); }
  // The Variant is handed on without conversion, so a member with no answer gives the caller an
  // empty Variant, and the caller's own handling of empty values is put to the test.
  com::Variant miGSControl() const override { return call("miGSControl"); }
  // Returned from a field and not logged, unlike the Variant properties around it.
  com::ComPtr<IDispatch> control() const override { return controlObject; }
  com::Variant noHeader() const override { return call("noHeader"); }
  void noHeader(const com::Variant& value) override { put("noHeader", value); }
  // Separate from projectName(), which takes a string and has another name. A test that cares
  // about both has to check both.
  com::Variant project() const override { return call("project"); }
  void project(const com::Variant& value) override { put("project", value); }
  com::Variant experiment() const override { return call("experiment"); }
  void experiment(const com::Variant& value) override { put("experiment", value); }
  com::Variant user() const override { return call("user"); }
  void user(const com::Variant& value) override { put("user", value); }
  com::Variant Recipe() const override { return call("Recipe"); }
  void Recipe(const com::Variant& value) override { put("Recipe", value); }
  com::Variant comment() const override { return call("comment"); }
  void comment(const com::Variant& value) override { put("comment", value); }
  com::Variant LowBE() const override { return call("LowBE"); }
  void LowBE(const com::Variant& value) override { put("LowBE", value); }
  com::Variant CenterBE() const override { return call("CenterBE"); }
  void CenterBE(const com::Variant& value) override { put("CenterBE", value); }
  com::Variant EvStep() const override { return call("EvStep"); }
  void EvStep(const com::Variant& value) override { put("EvStep", value); }
  com::Variant WindowWidth() const override { return call("WindowWidth"); }
  void WindowWidth(const com::Variant& value) override { put("WindowWidth", value); }
  com::Variant DetWidth() const override { return call("DetWidth"); }
  void DetWidth(const com::Variant& value) override { put("DetWidth", value); }
  com::Variant DwellMs() const override { return call("DwellMs"); }
  void DwellMs(const com::Variant& value) override { put("DwellMs", value); }
  com::Variant npts() const override { return call("npts"); }
  void npts(const com::Variant& value) override { put("npts", value); }
  com::Variant nscans() const override { return call("nscans"); }
  void nscans(const com::Variant& value) override { put("nscans", value); }
  // Uses the map key "cycle". It is independent of currentCycle(): after cycle(5), currentCycle()
  // still returns currentCycleValue, which starts at 0.
  com::Variant cycle() const override { return call("cycle"); }
  void cycle(const com::Variant& value) override { put("cycle", value); }
  // Likewise apart from currentGroupId(), which returns the groupId field. Putting a GroupID
  // leaves that field alone.
  com::Variant GroupID() const override { return call("GroupID"); }
  void GroupID(const com::Variant& value) override { put("GroupID", value); }
  com::Variant Color() const override { return call("Color"); }
  void Color(const com::Variant& value) override { put("Color", value); }
  com::Variant EtchTime() const override { return call("EtchTime"); }
  void EtchTime(const com::Variant& value) override { put("EtchTime", value); }
  com::Variant StartTime() const override { return call("StartTime"); }
  void StartTime(const com::Variant& value) override { put("StartTime", value); }
  com::Variant SDateAquired() const override { return call("SDateAquired"); }
  void SDateAquired(const com::Variant& value) override { put("SDateAquired", value); }
  com::Variant Resolution() const override { return call("Resolution"); }
  void Resolution(const com::Variant& value) override { put("Resolution", value); }
  com::Variant XRayType() const override { return call("XRayType"); }
  void XRayType(const com::Variant& value) override { put("XRayType", value); }
  com::Variant Xray() const override { return call("Xray"); }
  void Xray(const com::Variant& value) override { put("Xray", value); }
  com::Variant SpotType() const override { return call("SpotType"); }
  void SpotType(const com::Variant& value) override { put("SpotType", value); }
  com::Variant SpotSize() const override { return call("SpotSize"); }
  void SpotSize(const com::Variant& value) override { put("SpotSize", value); }
  com::Variant Method() const override { return call("Method"); }
  void Method(const com::Variant& value) override { put("Method", value); }
  com::Variant RegName() const override { return call("RegName"); }
  void RegName(const com::Variant& value) override { put("RegName", value); }
  // Differs from the spectrum field only in its capital letter. This one is a Variant in the map,
  // while currentSpectrum() returns the field.
  com::Variant Spectrum() const override { return call("Spectrum"); }
  void Spectrum(const com::Variant& value) override { put("Spectrum", value); }
  com::Variant Sig() const override { return call("Sig"); }
  void Sig(const com::Variant& value) override { put("Sig", value); }
  com::Variant Dither() const override { return call("Dither"); }
  void Dither(const com::Variant& value) override { put("Dither", value); }
  com::Variant Hlin() const override { return call("Hlin"); }
  void Hlin(const com::Variant& value) override { put("Hlin", value); }
  com::Variant Template() const override { return call("Template"); }
  void Template(const com::Variant& value) override { put("Template", value); }
  com::Variant SrcEnergy() const override { return call("SrcEnergy"); }
  void SrcEnergy(const com::Variant& value) override { put("SrcEnergy", value); }
  com::Variant SenFactorExp() const override { return call("SenFactorExp"); }
  void SenFactorExp(const com::Variant& value) override { put("SenFactorExp", value); }
  com::Variant SOperator() const override { return call("SOperator"); }
  void SOperator(const com::Variant& value) override { put("SOperator", value); }
  void NewSpectrum() override { call("NewSpectrum"); }
  // Handled as a put although it is a method, so the last state can be read from
  // answers["ScanVisible"] as well as from the log. MarkerLine, ShowChart and GShoIt work the same
  // way.
  void ScanVisible(bool visible) override { put("ScanVisible", visible); }
  void MarkerLine(double energy) override { put("MarkerLine", energy); }
  double UpData(const std::vector<long>& buf, long start, long cnt) override;
  void ShowChart(short vmode) override { put("ShowChart", vmode); }
  // Does not count up. With answers["GetNextGrpNum"] set to 7, each call returns 7 whatever
  // grptype is, so a test that needs 7 and then 8 must change the answer between the calls.
  long GetNextGrpNum(short grptype) override { return call("GetNextGrpNum", {grptype}).toLong(); }
  std::string Scounter() override { return call("Scounter").toString(); }
  // Logs only whether a peak was passed, since a pointer value would differ from run to run. The
  // pointer is neither used nor kept, so the call takes no share in the object's lifetime.
  void AddPKExt(IPeak* pk) override { call("AddPKExt", {pk != nullptr}); }
  // As with AddPKExt, the log tells null from non-null and cannot tell two groups apart.
  void AddBGExt(ICompositionGroup* group) override { call("AddBGExt", {group != nullptr}); }
  com::Variant scofield() const override { return call("scofield"); }
  void BeShift(const com::Variant& shift) override { put("BeShift", shift); }
  // Logs whether a dataset was given and leaves the spectrum field alone, so currentSpectrum()
  // does not follow this event.
  void el_spectrumChange(ISpectrumDataset* value) override { call("el_spectrumChange", {value != nullptr}); }
  com::Variant MarkLink() const override { return call("MarkLink"); }
  com::Variant MDocBar() const override { return call("MDocBar"); }
  com::Variant MParent() const override { return call("MParent"); }
  long Doctop() const override { return call("Doctop").toLong(); }
  long Docleft() const override { return call("Docleft").toLong(); }
  com::Variant Popx1() const override { return call("Popx1"); }
  com::Variant Tracker() const override { return call("Tracker"); }
  // Calculates nothing: dist(3, 5) logs both numbers and returns answers["dist"]. Set that entry
  // when the caller's result depends on the distance.
  double dist(double a, double b) const override { return call("dist", {a, b}).toDouble(); }
  void Extrescale() override { call("Extrescale"); }
  void GShoIt(bool showFirst) override { put("GShoIt", showFirst); }
  void ActiveBar1_Click(const std::string& tool) override { call("ActiveBar1_Click", {tool}); }
  // A COM pointer, so it is not one of the plain map properties; the class has the peak field for
  // it.
  com::ComPtr<IPeak> CurrentPeak() const override;
  void CurrentPeak(IPeak* value) override;

  com::ComPtr<IPeak> peak;

  com::ComPtr<IEDoc> document;
  com::ComPtr<ISpectrumDataset> spectrum;
  com::ComPtr<IDispatch> controlObject;
  std::string path;
  bool scanning = false;
  bool dirty = false;
  bool dpLoaded = false;
  bool scanned = false;
  short currentCycleValue = 0;
  short lineNumber = 0;
  // A plain field with no link to currentCycleValue. Nothing here stops a test from setting a
  // current cycle above it.
  short maxCycleAnswer = 0;
  long groupId = 0;
  std::shared_ptr<dao::Database> database;
};

// Script state such as copies, normal and scanning is read from fields without logging. The many
// control setters go through the map, and the calls with several arguments log their values in
// parameter order.
class RecordingScript : public ScriptPort, public CallLog {
 public:
  void programDb(std::shared_ptr<dao::Database> db) override;
  void remoteDb(std::shared_ptr<dao::Database> db) override;
  void init() override;
  // Returns copies as the test left it. It is unrelated to normal, so normalExist() can be false
  // while copies is 2.
  int scriptCount() const override { return copies; }
  bool normalExist() const override { return normal; }
  bool inScan() const override { return scanning; }
  void inScan(bool value) override;
  // Ends with an optional ownerLocation, empty when left out. Keep that default equal to the
  // port's, as the static type of the object decides which one is used.
  bool loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                      const std::string& type, bool fromSaved, const std::string& ownerLocation = {}) override;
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

  // The first of a run of setters that receive controls as Variants. None of them, down to
  // ScriptTab, has a getter here, so a test checks the wiring by looking up the setter's name in
  // answers, for example answers["PauseBtn"]. A missing key means that the control was never
  // handed over.
  void ORecipeView(const com::Variant& control) override { put("ORecipeView", control); }
  void OExperimentView(const com::Variant& control) override { put("OExperimentView", control); }
  void RunFromTopBtn(const com::Variant& control) override { put("RunFromTopBtn", control); }
  void RunOneBtn(const com::Variant& control) override { put("RunOneBtn", control); }
  void RunToBotBtn(const com::Variant& control) override { put("RunToBotBtn", control); }
  void Xscript(const com::Variant& control) override { put("Xscript", control); }
  void ExperimentRS(const com::Variant& control) override { put("ExperimentRS", control); }
  void ExpListRS(const com::Variant& control) override { put("ExpListRS", control); }
  void PauseBtn(const com::Variant& control) override { put("PauseBtn", control); }
  void Rewind(const com::Variant& control) override { put("Rewind", control); }
  void cancelbtn(const com::Variant& control) override { put("cancelbtn", control); }
  void Appendchk(const com::Variant& control) override { put("Appendchk", control); }
  void OPop1(const com::Variant& control) override { put("OPop1", control); }
  void OPop2(const com::Variant& control) override { put("OPop2", control); }
  void MyParent(const com::Variant& control) override { put("MyParent", control); }
  void DupBtn(const com::Variant& control) override { put("DupBtn", control); }
  void UpBtn(const com::Variant& control) override { put("UpBtn", control); }
  void DownBtn(const com::Variant& control) override { put("DownBtn", control); }
  void NewBtn(const com::Variant& control) override { put("NewBtn", control); }
  void delBtn(const com::Variant& control) override { put("delBtn", control); }
  void MUP(const com::Variant& control) override { put("MUP", control); }
  void MDN(const com::Variant& control) override { put("MDN", control); }
  void ScriptTab(const com::Variant& control) override { put("ScriptTab", control); }
  // Hands out another shared owner of the same database and adds no line. It reads remote, so an
  // entry in answers would not be seen.
  std::shared_ptr<dao::Database> remoteDb() const override { return remote; }
  // This switch and the three after it are kept under separate keys. Showing one group does not
  // hide another, so a test must check each switch it cares about.
  void ScriptState(bool shown) override { put("ScriptState", shown); }
  void EditingControl(bool shown) override { put("EditingControl", shown); }
  void LaunchControls(bool shown) override { put("LaunchControls", shown); }
  void ScanControls(bool shown) override { put("ScanControls", shown); }
  // Passes on five values even when the caller leaves saveIn out; the last is then an empty
  // string. Nothing is loaded, so copies, normal and scriptName stay as they were.
  void LoadScript(const std::string& source, const std::string& category, const std::string& recipe, bool saveable,
                  const std::string& saveIn = {}) override {
    call("LoadScript", {source, category, recipe, saveable, saveIn});
  }
  // Answers through its four reference arguments only. An argument without an answer keeps what
  // the caller had in it, so the starting values of the caller's strings matter.
  void GetNormalScripDetails(std::string& database, std::string& category, std::string& recipe,
                             std::string& saved) override;
  // Has the same four arguments as GetNormalScripDetails but its own member name, so the two can
  // be given different answers.
  void GetLastRunScripDetails(std::string& database, std::string& category, std::string& recipe,
                              std::string& saved) override;
  // The returned bool and the strings are set under different keys: "GetLastScanInfo" for the
  // result, and the name with a dot and the argument for each string. A test for the success case
  // usually needs both kinds.
  bool GetLastScanInfo(const std::string& type, std::string& database, std::string& project, std::string& experiment,
                       std::string& description) override;
  // Logs the five values but keeps none of them. A later GetLastScanInfo() does not return them,
  // so a round trip has to be arranged by the test through answers.
  bool SetLastScanInfo(const std::string& type, const std::string& database, const std::string& project,
                       const std::string& experiment, const std::string& description) override {
    return call("SetLastScanInfo", {type, database, project, experiment, description}).toBool();
  }
  std::string ShowMeFuncType(std::string& positionList, std::string& templateName, std::string& recipe) override;
  // Returns the set number as the new copy's id and leaves copies unchanged. If the code under
  // test then asks scriptCount(), the test has to raise copies itself.
  long AddScriptcopy(const std::string& source, const std::string& project, const std::string& experiment,
                     const std::string& dataDatabase, const std::string& dataProject, const std::string& dataExperiment,
                     const std::string& comment) override {
    return call("AddScriptcopy", {source, project, experiment, dataDatabase, dataProject, dataExperiment, comment})
        .toLong();
  }
  // The type is logged but does not affect the answer, so saving one type can't be made to fail
  // while another succeeds unless the test changes the answer between the calls.
  bool SaveSciptTypeAs(const std::string& type) override { return call("SaveSciptTypeAs", {type}).toBool(); }
  void RefreshType(const std::string& type) override { call("RefreshType", {type}); }
  void OpenTemplateEditorForCell(long row) override { call("OpenTemplateEditorForCell", {row}); }
  // Takes the column first, whereas entercell below takes the row first. For row 3, column 1 this
  // one logs 1 then 3, and entercell logs 3 then 1. Both are whole numbers, so the compiler will
  // not notice a swap.
  void CommitScriptCell(long column, long row) override { call("CommitScriptCell", {column, row}); }
  void entercell(long row, long column) override { call("entercell", {row, column}); }

  std::shared_ptr<dao::Database> program;
  std::shared_ptr<dao::Database> remote;
  int copies = 0;
  bool normal = false;
  bool scanning = false;
  // Starts true, while normal and scanning start false. It is a single flag for the whole fake,
  // with no key by member name.
  bool answer = true;
  std::string lastRunRecipe;
  std::string normalProject, runProject, quickProject, scriptName;

 private:
  // Private helper that takes the member name together with the four strings, so methods of the
  // same shape can share one body and still have their own keys.
  void scripDetails(const std::string& member, std::string& database, std::string& category, std::string& recipe,
                    std::string& saved);
};

// Stands in for the run engine, with one piece of state, active, that the test and the code under
// test can both set.
class RecordingRunEngine : public RunEnginePort, public CallLog {
 public:
  // The arguments come as one list of Variants, so their number and order are a matter between
  // caller and engine that the compiler can't check. Tests have to compare them.
  void Run(const std::vector<com::Variant>& values) override;
  // Leaves a line and nothing else: active keeps its value. Code that aborts and then waits for
  // AcquisitionActive() to turn false needs the test to clear active.
  void AbortScan() override { call("AbortScan"); }
  // Reads the field without logging, so code that polls it in a loop does not flood the log.
  bool AcquisitionActive() const override { return active; }
  void AcquisitionActive(bool value) override;

  bool active = false;
};

// Records the events as "CancelScanRequest" and "onsetscanning 1"; `onEvent` runs inside each.
class RecordingScriptHost : public ScriptHostPort, public CallLog {
 public:
  void CancelScanRequest() override;
  // The flag is a reference, so a handler's change would reach the code that raised the event.
  void onsetscanning(bool& scanning) override;
  // Lets a test act in the middle of an event, for example to change a field of another fake. It
  // is empty by default, and an empty std::function throws std::bad_function_call when called, so
  // it must be checked before use.
  std::function<void()> onEvent;

  // Returns scriptLine without logging. The viewer fake has a line number of its own, so a test
  // that uses both fakes has to keep the two in step.
  short ScriptLineNumber() const override { return scriptLine; }
  bool IsScanned() const override { return scanned; }
  void TotalDwell(long seconds) override;
  void nscans(long value) override;
  void nscansFncTis(bool seconds) override;
  void AdjEtchSec(double seconds) override;
  // Whole numbers, and minutes:seconds or hours:minutes:seconds of whole numbers.
  double Time_Sec_Convert(std::string& time, bool& error, std::string& message) override;
  short scriptLine = 0;
  // Belongs to this host only. The viewer fake's scanned field is separate, and setting one does
  // not change the other.
  bool scanned = false;
};

}  // namespace vorncore::testing
