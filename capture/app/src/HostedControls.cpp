/*
 * Gives two hosted Automation controls typed C++ members, each forwarding to the control by member
 * name through get, put or call. Arguments are packed into variants and results converted back on
 * return; no value is kept here, so each read asks the control again. The quoted names are the
 * contract with the control: the compiler cannot check them, and they often differ from the C++
 * name in case or wording. Where a control writes to its arguments, local variants are passed by
 * reference and, if the caller needs the result, read back after the call.
 */
#include "HostedControls.h"

#include "dao/Automation.h"

namespace vorncap {
namespace {

com::Variant text(const std::string& value) { return com::Variant(value); }

// Yields an empty pointer when the variant holds no object, so a property that is unset does not
// fail here. Otherwise the object is queried for I, the interface the caller wants.
template <class I>
com::ComPtr<I> objectOf(const com::Variant& value) {
  if (value.type() != VT_DISPATCH || !value.pdispVal) return nullptr;
  return com::ComPtr<IDispatch>(value.pdispVal).query<I>();
}

}  // namespace

// May be empty when the control has no document, so callers test the pointer before using it.
com::ComPtr<IEDoc> HostedViewer::cdoc() const { return objectOf<IEDoc>(get("cdoc")); }
com::ComPtr<ISpectrumDataset> HostedViewer::currentSpectrum() const {
  return objectOf<ISpectrumDataset>(get("CSpectrum"));
}
void HostedViewer::currentSpectrum(ISpectrumDataset* spectrum) { put("CSpectrum", com::Variant(spectrum)); }
// Goes through the variant's string conversion, unlike the accessors further down that return the
// variant itself.
std::string HostedViewer::dbPath() const { return get("dbpath").toString(); }
void HostedViewer::dbPath(const std::string& path) { put("dbpath", text(path)); }
bool HostedViewer::isScanning() const { return get("IsScanning").toBool(); }
void HostedViewer::isScanning(bool scanning) { put("IsScanning", com::Variant(scanning)); }
bool HostedViewer::docDirty() const { return get("DocDirty").toBool(); }
void HostedViewer::docDirty(bool dirty) { put("DocDirty", com::Variant(dirty)); }
std::string HostedViewer::docPrefix() const { return get("docPrefix").toString(); }
void HostedViewer::docPrefix(const std::string& prefix) { put("docPrefix", text(prefix)); }
bool HostedViewer::isTemp() const { return get("IsTemp").toBool(); }
void HostedViewer::isTemp(bool temporary) { put("IsTemp", com::Variant(temporary)); }
short HostedViewer::currentCycle() const { return get("ccycle").toShort(); }
// The C++ type of the argument decides the variant's type, so a short is sent as a short and not
// widened.
void HostedViewer::currentCycle(short cycle) { put("ccycle", com::Variant(cycle)); }
long HostedViewer::currentGroupId() const { return get("CGrpID").toLong(); }
// Sent as LONG, COM's 32-bit integer. Where long is wider, the ID still has to fit: 2,147,483,647
// is the largest that arrives intact.
void HostedViewer::currentGroupId(long groupId) { put("CGrpID", com::Variant(static_cast<LONG>(groupId))); }
// Write-only in this class: there is no matching getter to read the element back.
void HostedViewer::currentElement(const std::string& element) { put("CElement", text(element)); }
short HostedViewer::scriptLineNumber() const { return get("ScriptLineNumber").toShort(); }
void HostedViewer::scriptLineNumber(short line) { put("ScriptLineNumber", com::Variant(line)); }
bool HostedViewer::isScanned() const { return get("IsScanned").toBool(); }
void HostedViewer::isScanned(bool scanned) { put("IsScanned", com::Variant(scanned)); }
void HostedViewer::projectName(const std::string& name) { put("ProjectName", text(name)); }
void HostedViewer::experimentName(const std::string& name) { put("ExperimentName", text(name)); }
void HostedViewer::docDescription(const std::string& value) { put("DocDescription", text(value)); }
void HostedViewer::appDir(const std::string& folder) { put("AppDir", text(folder)); }
// The database is handed over as an Automation object made from the shared pointer. The temporary
// holding that object lives to the end of the statement, so the pointer from get() stays valid
// throughout put.
void HostedViewer::programDb(std::shared_ptr<dao::Database> db) {
  put("programdb", com::Variant(dao::automationOf(std::move(db)).get()));
}

// The control's own result is not looked at: true means only that the call came back. The four
// arguments are all strings, so a swapped pair compiles; the order is database, project,
// experiment, comment.
bool HostedViewer::newDocObj(const std::string& database, const std::string& project, const std::string& experiment,
                             const std::string& comment) {
  call("NewDocObj", {text(database), text(project), text(experiment), text(comment)});
  return true;
}
void HostedViewer::saveCDocInPlace(bool appendOnly) { call("SaveCDocINPlace", {com::Variant(appendOnly)}); }
// replace goes both ways. A variant is passed by reference, the control may change it, and the
// result is converted back: with true going in and False written by the control, the caller ends
// up with false. If the call throws, replace keeps its old value.
void HostedViewer::toviTryLoadDoc(IEDoc* doc, bool& replace) {
  com::Variant flag(replace);
  call("ToviTryLoadDoc", {com::Variant(static_cast<IDispatch*>(doc)), com::Variant::byRef(&flag)});
  replace = flag.toBool();
}
// Takes database, project and experiment in that order and asks for no confirmation here; a caller
// that wants one must ask before calling.
void HostedViewer::killExperiment(const std::string& database, const std::string& project,
                                  const std::string& experiment) {
  call("KillExperiment", {text(database), text(project), text(experiment)});
}
void HostedViewer::clear() { call("Clear"); }
// Reads like a property but is a method of the control, so it goes through call and not get.
bool HostedViewer::isDpLoaded() const { return call("IsDPloaded").toBool(); }
void HostedViewer::clearDp() { call("ClearDP"); }
void HostedViewer::updateSpecList() { call("UPDateSpecList"); }
void HostedViewer::updateDocList() { call("UpdateDocList"); }
bool HostedViewer::dpList(bool depthProfile) { return call("DPList", {com::Variant(depthProfile)}).toBool(); }
// The cast to IDispatch makes the variant carry an object reference, the form in which Automation
// passes objects; the other members taking interface pointers as arguments do the same.
short HostedViewer::maxCycle(ISpectrumDataset* spectrum) {
  return call("maxCycle", {com::Variant(static_cast<IDispatch*>(spectrum))}).toShort();
}
// Group and element travel together, the group as a 32-bit LONG and the element as text; neither
// is checked here before the control gets it.
void HostedViewer::deleteGroup(long groupId, const std::string& element) {
  call("DeleteGroup", {com::Variant(static_cast<LONG>(groupId)), text(element)});
}
// The number is passed on as it stands, with no shift between counting from 0 and from 1, so it
// must already be in the control's numbering.
void HostedViewer::deleteSpectrum(short number) { call("DeleteSpectrum", {com::Variant(number)}); }
void HostedViewer::unSetZoom() { call("unSetZoom"); }
void HostedViewer::NewSpectrum() { call("NewSpectrum"); }
// Named like a method but sets a property, as MarkerLine and GShoIt also do.
void HostedViewer::ScanVisible(bool visible) { put("ScanVisible", com::Variant(visible)); }
void HostedViewer::MarkerLine(double energy) { put("MarkerLine", com::Variant(energy)); }
// Sends the counts as an array of 32-bit integers, together with a start and a count. All three
// arguments go by reference, but to local variants that are not read back, so changes the control
// makes to them never reach buf, start or cnt. Neither start nor cnt is compared with the size of
// buf; the caller has to keep them consistent.
double HostedViewer::UpData(const std::vector<long>& buf, long start, long cnt) {
  // The elements are copied into LONGs first, so a count beyond 32 bits would not survive. With
  // buf {5, 7, 9} the control sees a three-element array. Detach gives up the wrapper's ownership,
  // leaving the array to the variant.
  com::Variant counts =
      com::Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(buf.begin(), buf.end())).Detach());
  // Named variants, because byRef needs storage that lasts until the call has returned.
  com::Variant first(static_cast<LONG>(start)), count(static_cast<LONG>(cnt));
  return call("UpData", {com::Variant::byRef(&counts), com::Variant::byRef(&first), com::Variant::byRef(&count)})
      .toDouble();
}
void HostedViewer::ShowChart(short vmode) { call("ShowChart", {com::Variant(vmode)}); }
// The control works out the number; nothing is reserved or remembered on this side.
long HostedViewer::GetNextGrpNum(short grptype) { return call("GetNextGrpNum", {com::Variant(grptype)}).toLong(); }
std::string HostedViewer::Scounter() { return get("Scounter").toString(); }
void HostedViewer::AddPKExt(IPeak* pk) { call("AddPKExt", {com::Variant(static_cast<IDispatch*>(pk))}); }
void HostedViewer::AddBGExt(ICompositionGroup* group) {
  call("AddBGExt", {com::Variant(static_cast<IDispatch*>(group))});
}
void HostedViewer::el_spectrumChange(ISpectrumDataset* spectrum) {
  call("el_spectrumChange", {com::Variant(static_cast<IDispatch*>(spectrum))});
}
long HostedViewer::Doctop() const { return get("Doctop").toLong(); }
long HostedViewer::Docleft() const { return get("Docleft").toLong(); }
// Const although it uses call: the control computes the value from the two arguments, and this
// object holds nothing that changes.
double HostedViewer::dist(double a, double b) const {
  return call("dist", {com::Variant(a), com::Variant(b)}).toDouble();
}
void HostedViewer::Extrescale() { call("Extrescale"); }
void HostedViewer::GShoIt(bool showFirst) { put("GShoIt", com::Variant(showFirst)); }
// Passes on a click on a named tool. The name is first looked up: the bar comes from MDocBar, its
// Tools property is read with the name as index, and the tool object found there, not the name,
// becomes the argument.
void HostedViewer::ActiveBar1_Click(const std::string& tool) {
  const auto bar = objectOf<IDispatch>(get("MDocBar"));
  call("ActiveBar1_Click", {com::getProperty(bar.get(), "Tools", {text(tool)})});
}
// Empty when no peak is set, since objectOf turns a missing object into an empty pointer.
com::ComPtr<IPeak> HostedViewer::CurrentPeak() const { return objectOf<IPeak>(get("CurrentPeak")); }
void HostedViewer::CurrentPeak(IPeak* peak) { put("CurrentPeak", com::Variant(static_cast<IDispatch*>(peak))); }

// From here on the getters return the variant untouched, so Null or Empty reaches the caller
// instead of being forced into a number or text. Callers convert for themselves and must allow for
// both.
com::Variant HostedViewer::miGSControl() const { return get("miGSControl"); }
com::Variant HostedViewer::noHeader() const { return get("noHeader"); }
com::Variant HostedViewer::project() const { return get("project"); }
com::Variant HostedViewer::experiment() const { return get("experiment"); }
com::Variant HostedViewer::user() const { return get("user"); }
com::Variant HostedViewer::Recipe() const { return get("Recipe"); }
com::Variant HostedViewer::comment() const { return get("comment"); }
com::Variant HostedViewer::LowBE() const { return get("LowBE"); }
com::Variant HostedViewer::CenterBE() const { return get("CenterBE"); }
com::Variant HostedViewer::EvStep() const { return get("EvStep"); }
com::Variant HostedViewer::WindowWidth() const { return get("WindowWidth"); }
com::Variant HostedViewer::DetWidth() const { return get("DetWidth"); }
com::Variant HostedViewer::DwellMs() const { return get("DwellMs"); }
com::Variant HostedViewer::npts() const { return get("npts"); }
com::Variant HostedViewer::nscans() const { return get("nscans"); }
com::Variant HostedViewer::cycle() const { return get("cycle"); }
com::Variant HostedViewer::GroupID() const { return get("GroupID"); }
com::Variant HostedViewer::Color() const { return get("Color"); }
com::Variant HostedViewer::EtchTime() const { return get("EtchTime"); }
com::Variant HostedViewer::StartTime() const { return get("StartTime"); }
com::Variant HostedViewer::SDateAquired() const { return get("SDateAquired"); }
com::Variant HostedViewer::Resolution() const { return get("Resolution"); }
com::Variant HostedViewer::XRayType() const { return get("XRayType"); }
com::Variant HostedViewer::Xray() const { return get("Xray"); }
com::Variant HostedViewer::SpotType() const { return get("SpotType"); }
com::Variant HostedViewer::SpotSize() const { return get("SpotSize"); }
com::Variant HostedViewer::Method() const { return get("Method"); }
com::Variant HostedViewer::RegName() const { return get("RegName"); }
com::Variant HostedViewer::Spectrum() const { return get("Spectrum"); }
com::Variant HostedViewer::Sig() const { return get("Sig"); }
com::Variant HostedViewer::Dither() const { return get("Dither"); }
com::Variant HostedViewer::Hlin() const { return get("Hlin"); }
com::Variant HostedViewer::Template() const { return get("Template"); }
com::Variant HostedViewer::SrcEnergy() const { return get("SrcEnergy"); }
com::Variant HostedViewer::SenFactorExp() const { return get("SenFactorExp"); }
com::Variant HostedViewer::SOperator() const { return get("SOperator"); }
com::Variant HostedViewer::scofield() const { return get("scofield"); }
com::Variant HostedViewer::MarkLink() const { return get("MarkLink"); }
// The same property ActiveBar1_Click reads, here without the conversion to an object pointer.
com::Variant HostedViewer::MDocBar() const { return get("MDocBar"); }
com::Variant HostedViewer::MParent() const { return get("MParent"); }
com::Variant HostedViewer::Popx1() const { return get("Popx1"); }
com::Variant HostedViewer::Tracker() const { return get("Tracker"); }
// The setters below take a variant and pass it on unconverted, the counterpart of the raw getters:
// a value read from one control can be put into another with its type and any Null intact.
// miParent has no getter under that name; MParent reads a different property.
void HostedViewer::miParent(const com::Variant& window) { put("miParent", window); }
void HostedViewer::noHeader(const com::Variant& value) { put("noHeader", value); }
void HostedViewer::project(const com::Variant& value) { put("project", value); }
void HostedViewer::experiment(const com::Variant& value) { put("experiment", value); }
void HostedViewer::user(const com::Variant& value) { put("user", value); }
void HostedViewer::Recipe(const com::Variant& value) { put("Recipe", value); }
void HostedViewer::comment(const com::Variant& value) { put("comment", value); }
void HostedViewer::LowBE(const com::Variant& value) { put("LowBE", value); }
void HostedViewer::CenterBE(const com::Variant& value) { put("CenterBE", value); }
void HostedViewer::EvStep(const com::Variant& value) { put("EvStep", value); }
void HostedViewer::WindowWidth(const com::Variant& value) { put("WindowWidth", value); }
void HostedViewer::DetWidth(const com::Variant& value) { put("DetWidth", value); }
void HostedViewer::DwellMs(const com::Variant& value) { put("DwellMs", value); }
void HostedViewer::npts(const com::Variant& value) { put("npts", value); }
void HostedViewer::nscans(const com::Variant& value) { put("nscans", value); }
void HostedViewer::cycle(const com::Variant& value) { put("cycle", value); }
void HostedViewer::GroupID(const com::Variant& value) { put("GroupID", value); }
void HostedViewer::Color(const com::Variant& value) { put("Color", value); }
void HostedViewer::EtchTime(const com::Variant& value) { put("EtchTime", value); }
void HostedViewer::StartTime(const com::Variant& value) { put("StartTime", value); }
void HostedViewer::SDateAquired(const com::Variant& value) { put("SDateAquired", value); }
void HostedViewer::Resolution(const com::Variant& value) { put("Resolution", value); }
void HostedViewer::XRayType(const com::Variant& value) { put("XRayType", value); }
void HostedViewer::Xray(const com::Variant& value) { put("Xray", value); }
void HostedViewer::SpotType(const com::Variant& value) { put("SpotType", value); }
void HostedViewer::SpotSize(const com::Variant& value) { put("SpotSize", value); }
void HostedViewer::Method(const com::Variant& value) { put("Method", value); }
void HostedViewer::RegName(const com::Variant& value) { put("RegName", value); }
void HostedViewer::Spectrum(const com::Variant& value) { put("Spectrum", value); }
void HostedViewer::Sig(const com::Variant& value) { put("Sig", value); }
void HostedViewer::Dither(const com::Variant& value) { put("Dither", value); }
void HostedViewer::Hlin(const com::Variant& value) { put("Hlin", value); }
void HostedViewer::Template(const com::Variant& value) { put("Template", value); }
void HostedViewer::SrcEnergy(const com::Variant& value) { put("SrcEnergy", value); }
void HostedViewer::SenFactorExp(const com::Variant& value) { put("SenFactorExp", value); }
void HostedViewer::SOperator(const com::Variant& value) { put("SOperator", value); }
// Set only; no getter for the shift is offered here.
void HostedViewer::BeShift(const com::Variant& shift) { put("BeShift", shift); }

// The document control has its own ProjectName. HostedViewer::projectName writes to the viewer, so
// setting one of them here does not touch the other.
std::string HostedDocCtl::projectName() const { return get("ProjectName").toString(); }
void HostedDocCtl::projectName(const std::string& name) { put("ProjectName", text(name)); }
std::string HostedDocCtl::expName() const { return get("Expname").toString(); }
void HostedDocCtl::expName(const std::string& name) { put("Expname", text(name)); }
std::string HostedDocCtl::expDesc() const { return get("ExpDesc").toString(); }
void HostedDocCtl::expDesc(const std::string& value) { put("ExpDesc", text(value)); }
std::string HostedDocCtl::defaultDataDir() const { return get("DefaultDataDir").toString(); }
void HostedDocCtl::defaultDataDir(const std::string& path) { put("DefaultDataDir", text(path)); }
long HostedDocCtl::scriptCopyId() const { return get("ScriptCopyID").toLong(); }
// Narrowed to a 32-bit LONG like the viewer's group ID, with the same limit on its size.
void HostedDocCtl::scriptCopyId(long id) { put("ScriptCopyID", com::Variant(static_cast<LONG>(id))); }
// One method serves both states through its flag; the project, experiment and description texts
// each have their own, so locking all three takes three calls.
void HostedDocCtl::lockProjTxt(bool locked) { call("LockProjTxt", {com::Variant(locked)}); }
void HostedDocCtl::lockExptTxt(bool locked) { call("LockExptTxt", {com::Variant(locked)}); }
void HostedDocCtl::lockExpDesc(bool locked) { call("LockExpDesc", {com::Variant(locked)}); }
// Returns the control's own answer, unlike HostedViewer::newDocObj, so the result is worth
// testing.
bool HostedDocCtl::loadDoc(const std::string& database, const std::string& project, const std::string& experiment,
                           const std::string& description) {
  return call("loadDoc", {text(database), text(project), text(experiment), text(description)}).toBool();
}
// Nothing is returned and the control's result is dropped; a caller that needs to know whether a
// document is there can ask curDocExist afterwards.
void HostedDocCtl::newDoc(const std::string& database, const std::string& project, const std::string& experiment,
                          const std::string& comment) {
  call("NewDoc", {text(database), text(project), text(experiment), text(comment)});
}
// The number comes back as it is, not reduced to a bool, so callers can tell different non-zero
// answers apart.
long HostedDocCtl::curDocExist() { return call("CurDocExist").toLong(); }
bool HostedDocCtl::isDirty() const { return get("IsDirty").toBool(); }
void HostedDocCtl::saveCurrentDoc() { call("SaveCurrentDoc"); }
// Sends the close alone, with no look at isDirty and no save from this side. A caller that must
// keep changes calls saveCurrentDoc first.
void HostedDocCtl::closeDoc() { call("CloseDoc"); }
void HostedDocCtl::killAnExperiment(const std::string& database, const std::string& project,
                                    const std::string& experiment) {
  call("KillAnExperiment", {text(database), text(project), text(experiment)});
}
// Names no experiment: the request covers the project as a whole, where killAnExperiment picks out
// one of its experiments.
void HostedDocCtl::killAProject(const std::string& database, const std::string& project) {
  call("killAProject", {text(database), text(project)});
}
// Forwards a key press to the control's own handler, which may alter both arguments, as key
// handlers do to swallow a key. Both are read back after the call: if 27 goes in and the handler
// writes 0, keycode is 0 on return and the caller can treat the key as used. If the call throws,
// both keep their old values.
void HostedDocCtl::Scanlist_KeyDown(short& keycode, short& shift) {
  com::Variant key(keycode), mask(shift);
  call("Scanlist_KeyDown", {com::Variant::byRef(&key), com::Variant::byRef(&mask)});
  keycode = key.toShort();
  shift = mask.toShort();
}

}  // namespace vorncap
