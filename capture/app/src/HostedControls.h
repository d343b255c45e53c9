/*
 * Lets code written against two ports drive two COM controls that it reaches at run time through
 * IDispatch pointers. A caller holds a port reference; its virtual call lands in one of the final
 * classes here, whose private base offers a property read, a property write and a method call. The
 * base also holds the one data member, the control pointer, so what is written through a port is
 * kept by the control and not by these objects. The control has to exist first: the main window
 * makes its control hosts, then the adapters.
 */
#pragma once
// The viewer and document controls hosted in the main window, reached by member name through the
// ports the program's logic uses.
#include "com/Com.h"
#include "vorncore/DocumentControlPort.h"
#include "vorncore/ViewerControlPort.h"

namespace vorncap {

// Late-bound calls on a control: a failing call throws com::ComError with the control's text.
class LateBound {
 protected:
  // Protected, so a LateBound exists only as the base of an adapter. The pointer goes into
  // control_ as it came, without a test for null.
  explicit LateBound(IDispatch* control) : control_(control) {}

  // The answer is an untyped Variant, which an override with a C++ result type has to convert. The
  // method is const because it leaves control_ alone; that promises nothing about what the control
  // does when it is read.
  com::Variant get(std::string_view name) const { return com::getProperty(control_.get(), name); }
  void put(std::string_view name, const com::Variant& value) { com::putProperty(control_.get(), name, value); }
  // Const like get, so that const port methods can be built on a method call too. With `args` left
  // out, the member is called with no arguments. The list refers to temporaries of the caller's
  // expression, so it is passed straight on and must not be stored.
  com::Variant call(std::string_view name, std::initializer_list<com::Variant> args = {}) const {
    return com::callMethod(control_.get(), name, args);
  }

  // Shared by both adapters. HostedViewer::control() also hands out a copy of it, so the control
  // can outlive the adapter.
  com::ComPtr<IDispatch> control_;
};

// A property is a pair of overloads told apart by the argument: isTemp() reads and isTemp(true)
// writes. The private base keeps get, put and call out of reach of the port's users, who must go
// through the named methods.
class HostedViewer final : public vorncore::ViewerControlPort, private LateBound {
 public:
  explicit HostedViewer(IDispatch* viewer) : LateBound(viewer) {}

  // The document may be null, so test it before use, as MenuCommands::writeFakedata does before it
  // asks for the datasets.
  com::ComPtr<IEDoc> cdoc() const override;
  // May be null as well: the Fakedata command treats a null spectrum like a document that has
  // none.
  com::ComPtr<ISpectrumDataset> currentSpectrum() const override;
  void currentSpectrum(ISpectrumDataset* spectrum) override;
  std::string dbPath() const override;
  bool isScanning() const override;
  void isScanning(bool scanning) override;
  bool docDirty() const override;
  void docDirty(bool dirty) override;
  void docPrefix(const std::string& prefix) override;
  void isTemp(bool temporary) override;
  short currentCycle() const override;
  void currentCycle(short cycle) override;
  long currentGroupId() const override;
  void currentGroupId(long groupId) override;
  void currentElement(const std::string& element) override;
  short scriptLineNumber() const override;
  bool isScanned() const override;
  void projectName(const std::string& name) override;
  void experimentName(const std::string& name) override;
  void docDescription(const std::string& text) override;
  void appDir(const std::string& folder) override;
  // The shared pointer is taken by value, so the call holds its own share of the database while it
  // runs.
  void programDb(std::shared_ptr<dao::Database> db) override;
  bool newDocObj(const std::string& database, const std::string& project, const std::string& experiment,
                 const std::string& comment) override;
  void saveCDocInPlace(bool appendOnly) override;
  // `replace` is a non-const reference: the call can change the caller's variable, which has to be
  // read again afterwards.
  void toviTryLoadDoc(IEDoc* doc, bool& replace) override;
  void killExperiment(const std::string& database, const std::string& project, const std::string& experiment) override;
  void clear() override;
  bool isDpLoaded() const override;
  void clearDp() override;
  void updateSpecList() override;
  void updateDocList() override;
  bool dpList(bool depthProfile) override;
  short maxCycle(ISpectrumDataset* spectrum) override;
  void deleteGroup(long groupId, const std::string& element) override;
  void deleteSpectrum(short number) override;
  void unSetZoom() override;
  void dbPath(const std::string& path) override;
  std::string docPrefix() const override;
  bool isTemp() const override;
  void scriptLineNumber(short line) override;
  void isScanned(bool scanned) override;
  void miParent(const com::Variant& window) override;
  com::Variant miGSControl() const override;
  // Needs no late-bound call. It serves callers that must address the control by member names the
  // port does not offer.
  com::ComPtr<IDispatch> control() const override { return control_; }
  // From here on, most properties travel as com::Variant in both directions. Nothing in these
  // signatures fixes the type or rules out an empty value, so the reader converts, and a wrong
  // type shows up there and not at compile time.
  com::Variant noHeader() const override;
  void noHeader(const com::Variant& value) override;
  com::Variant project() const override;
  void project(const com::Variant& value) override;
  com::Variant experiment() const override;
  void experiment(const com::Variant& value) override;
  com::Variant user() const override;
  void user(const com::Variant& value) override;
  com::Variant Recipe() const override;
  void Recipe(const com::Variant& value) override;
  com::Variant comment() const override;
  void comment(const com::Variant& value) override;
  com::Variant LowBE() const override;
  void LowBE(const com::Variant& value) override;
  com::Variant CenterBE() const override;
  void CenterBE(const com::Variant& value) override;
  com::Variant EvStep() const override;
  void EvStep(const com::Variant& value) override;
  com::Variant WindowWidth() const override;
  void WindowWidth(const com::Variant& value) override;
  com::Variant DetWidth() const override;
  void DetWidth(const com::Variant& value) override;
  com::Variant DwellMs() const override;
  void DwellMs(const com::Variant& value) override;
  com::Variant npts() const override;
  void npts(const com::Variant& value) override;
  com::Variant nscans() const override;
  void nscans(const com::Variant& value) override;
  com::Variant cycle() const override;
  void cycle(const com::Variant& value) override;
  com::Variant GroupID() const override;
  void GroupID(const com::Variant& value) override;
  com::Variant Color() const override;
  void Color(const com::Variant& value) override;
  com::Variant EtchTime() const override;
  void EtchTime(const com::Variant& value) override;
  com::Variant StartTime() const override;
  void StartTime(const com::Variant& value) override;
  com::Variant SDateAquired() const override;
  void SDateAquired(const com::Variant& value) override;
  com::Variant Resolution() const override;
  void Resolution(const com::Variant& value) override;
  com::Variant XRayType() const override;
  void XRayType(const com::Variant& value) override;
  com::Variant Xray() const override;
  void Xray(const com::Variant& value) override;
  com::Variant SpotType() const override;
  void SpotType(const com::Variant& value) override;
  com::Variant SpotSize() const override;
  void SpotSize(const com::Variant& value) override;
  com::Variant Method() const override;
  void Method(const com::Variant& value) override;
  com::Variant RegName() const override;
  void RegName(const com::Variant& value) override;
  com::Variant Spectrum() const override;
  void Spectrum(const com::Variant& value) override;
  com::Variant Sig() const override;
  void Sig(const com::Variant& value) override;
  com::Variant Dither() const override;
  void Dither(const com::Variant& value) override;
  com::Variant Hlin() const override;
  void Hlin(const com::Variant& value) override;
  com::Variant Template() const override;
  void Template(const com::Variant& value) override;
  com::Variant SrcEnergy() const override;
  void SrcEnergy(const com::Variant& value) override;
  com::Variant SenFactorExp() const override;
  void SenFactorExp(const com::Variant& value) override;
  com::Variant SOperator() const override;
  void SOperator(const com::Variant& value) override;
  void NewSpectrum() override;
  void ScanVisible(bool visible) override;
  void MarkerLine(double energy) override;
  // `buf` stays the caller's and is not changed; the result comes back as a double, not through
  // the buffer.
  double UpData(const std::vector<long>& buf, long start, long cnt) override;
  void ShowChart(short vmode) override;
  long GetNextGrpNum(short grptype) override;
  std::string Scounter() override;
  void AddPKExt(IPeak* pk) override;
  void AddBGExt(ICompositionGroup* group) override;
  com::Variant scofield() const override;
  void BeShift(const com::Variant& shift) override;
  void el_spectrumChange(ISpectrumDataset* spectrum) override;
  com::Variant MarkLink() const override;
  com::Variant MDocBar() const override;
  com::Variant MParent() const override;
  // Read as a long here, although the main window writes this property and Docleft as 16-bit
  // values in twips. It does so through com::putProperty, since the class declares no setter for
  // either.
  long Doctop() const override;
  long Docleft() const override;
  com::Variant Popx1() const override;
  com::Variant Tracker() const override;
  double dist(double a, double b) const override;
  void Extrescale() override;
  void GShoIt(bool showFirst) override;
  // Shares its name with methods of MoldedMain and MenuCommands, which look up the window's own
  // commands; this one is addressed to the viewer.
  void ActiveBar1_Click(const std::string& tool) override;
  com::ComPtr<IPeak> CurrentPeak() const override;
  void CurrentPeak(IPeak* peak) override;
};

// The window's second adapter, built on the document control. The names it reads are the ones the
// export command passes on, and the lock setters are what the window uses when scanning starts or
// stops.
class HostedDocCtl final : public vorncore::DocumentControlPort, private LateBound {
 public:
  explicit HostedDocCtl(IDispatch* control) : LateBound(control) {}

  std::string projectName() const override;
  void projectName(const std::string& name) override;
  std::string expName() const override;
  void expName(const std::string& name) override;
  std::string expDesc() const override;
  void expDesc(const std::string& text) override;
  std::string defaultDataDir() const override;
  void defaultDataDir(const std::string& path) override;
  long scriptCopyId() const override;
  void scriptCopyId(long id) override;
  // This lock and the two below have no matching read. MoldedMain::onsetscanning sets the three
  // together from one flag; keep them in step, or part of the document's names stays open to
  // typing during a scan.
  void lockProjTxt(bool locked) override;
  void lockExptTxt(bool locked) override;
  void lockExpDesc(bool locked) override;
  // A load reports by its bool, and a failing late-bound call throws besides, so a caller has two
  // outcomes to handle. newDoc returns nothing and leaves only the exception.
  bool loadDoc(const std::string& database, const std::string& project, const std::string& experiment,
               const std::string& description) override;
  void newDoc(const std::string& database, const std::string& project, const std::string& experiment,
              const std::string& comment) override;
  long curDocExist() override;
  bool isDirty() const override;
  void saveCurrentDoc() override;
  void closeDoc() override;
  void killAnExperiment(const std::string& database, const std::string& project,
                        const std::string& experiment) override;
  void killAProject(const std::string& database, const std::string& project) override;
  // Both codes are non-const references, so the handler can alter the key for its caller; use the
  // values as they stand after the call.
  void Scanlist_KeyDown(short& keycode, short& shift) override;
};

}  // namespace vorncap
