/*
 * Declares the calls through which the core drives the spectrum viewer: its document and current
 * spectrum, the header and run settings of that spectrum, and its charts. Nothing is stored here;
 * an implementation holds the state behind the pure virtual calls. State is reached by overloads
 * of one name, the const one reading and the void one writing, though some names go in one
 * direction only. Interface objects come back as com::ComPtr and go in as raw pointers.
 */
#pragma once
// What the core asks of the viewer control.
#include <memory>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "interfaces/Spectrel.h"

namespace dao {
// A declaration is enough because the class is named only inside std::shared_ptr in a signature; a
// source file that calls its members includes dao/Database.h itself.
class Database;
}

namespace vorncore {

class ViewerControlPort {
 public:
  // Virtual so that deleting an implementation through a ViewerControlPort pointer runs its own
  // destructor.
  virtual ~ViewerControlPort() = default;

  virtual com::ComPtr<IEDoc> cdoc() const = 0;
  virtual com::ComPtr<ISpectrumDataset> currentSpectrum() const = 0;
  // A bare pointer hands over no reference, so the caller's own must last until the call returns.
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
  // The cycle is a short, as is the result of maxCycle, so a wider counter must stay within 32767
  // before it is passed; group IDs are long.
  virtual void currentCycle(short cycle) = 0;
  virtual long currentGroupId() const = 0;
  virtual void currentGroupId(long groupId) = 0;
  virtual void currentElement(const std::string& element) = 0;
  // The header of the spectrum shown: its script line and whether it is scanned.
  virtual short scriptLineNumber() const = 0;
  virtual bool isScanned() const = 0;
  // Neither this name nor experimentName can be read back here; `project` and `experiment` further
  // down are separate Variant pairs.
  virtual void projectName(const std::string& name) = 0;
  virtual void experimentName(const std::string& name) = 0;
  virtual void docDescription(const std::string& text) = 0;
  virtual void appDir(const std::string& folder) = 0;
  // Taken by value: an implementation that stores the pointer shares ownership and keeps the
  // database object alive after the caller lets go of its own.
  virtual void programDb(std::shared_ptr<dao::Database> db) = 0;

  virtual bool newDocObj(const std::string& database, const std::string& project, const std::string& experiment,
                         const std::string& comment) = 0;
  // Default arguments follow the static type of the call: through this interface a call without an
  // argument passes false, whatever default an override declares.
  virtual void saveCDocInPlace(bool appendOnly = false) = 0;
  // Makes `doc` the viewer's document or adds its spectra; `replace` may be set on return.
  virtual void toviTryLoadDoc(IEDoc* doc, bool& replace) = 0;
  // All three are strings, so the compiler cannot catch a swapped order; it is the same as the
  // first three of newDocObj.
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
  // Goes by a short number where deleteGroup goes by a long group ID; an ID passed here would
  // compile and be narrowed.
  virtual void deleteSpectrum(short number) = 0;
  virtual void unSetZoom() = 0;

  // From here to isScanned stand the other halves of pairs begun above. An implementation that
  // declares only one overload of a name hides the other from calls made through its own type.
  virtual void dbPath(const std::string& path) = 0;
  virtual std::string docPrefix() const = 0;
  virtual bool isTemp() const = 0;
  virtual void scriptLineNumber(short line) = 0;
  virtual void isScanned(bool scanned) = 0;
  virtual void miParent(const com::Variant& window) = 0;
  // The spectrum chart, reached by name.
  virtual com::Variant miGSControl() const = 0;
  // The control itself, as the chart objects it calls hold it.
  virtual com::ComPtr<IDispatch> control() const = 0;
  // Run settings and the header of the current spectrum.
  virtual com::Variant noHeader() const = 0;
  // A Variant can hold Null or Empty as well as a value, so allow for both before doing arithmetic
  // on these settings. Nz of SharedModules.h replaces Null by a default but passes Empty through.
  virtual void noHeader(const com::Variant& value) = 0;
  virtual com::Variant project() const = 0;
  virtual void project(const com::Variant& value) = 0;
  virtual com::Variant experiment() const = 0;
  virtual void experiment(const com::Variant& value) = 0;
  virtual com::Variant user() const = 0;
  virtual void user(const com::Variant& value) = 0;
  virtual com::Variant Recipe() const = 0;
  virtual void Recipe(const com::Variant& value) = 0;
  virtual com::Variant comment() const = 0;
  virtual void comment(const com::Variant& value) = 0;
  virtual com::Variant LowBE() const = 0;
  virtual void LowBE(const com::Variant& value) = 0;
  virtual com::Variant CenterBE() const = 0;
  virtual void CenterBE(const com::Variant& value) = 0;
  virtual com::Variant EvStep() const = 0;
  virtual void EvStep(const com::Variant& value) = 0;
  virtual com::Variant WindowWidth() const = 0;
  virtual void WindowWidth(const com::Variant& value) = 0;
  virtual com::Variant DetWidth() const = 0;
  virtual void DetWidth(const com::Variant& value) = 0;
  virtual com::Variant DwellMs() const = 0;
  virtual void DwellMs(const com::Variant& value) = 0;
  virtual com::Variant npts() const = 0;
  virtual void npts(const com::Variant& value) = 0;
  virtual com::Variant nscans() const = 0;
  virtual void nscans(const com::Variant& value) = 0;
  // The interface promises no link between this and currentCycle, nor between GroupID and
  // currentGroupId, so do not count on one call to set the other.
  virtual com::Variant cycle() const = 0;
  virtual void cycle(const com::Variant& value) = 0;
  virtual com::Variant GroupID() const = 0;
  virtual void GroupID(const com::Variant& value) = 0;
  virtual com::Variant Color() const = 0;
  virtual void Color(const com::Variant& value) = 0;
  virtual com::Variant EtchTime() const = 0;
  virtual void EtchTime(const com::Variant& value) = 0;
  virtual com::Variant StartTime() const = 0;
  virtual void StartTime(const com::Variant& value) = 0;
  virtual com::Variant SDateAquired() const = 0;
  virtual void SDateAquired(const com::Variant& value) = 0;
  virtual com::Variant Resolution() const = 0;
  virtual void Resolution(const com::Variant& value) = 0;
  virtual com::Variant XRayType() const = 0;
  virtual void XRayType(const com::Variant& value) = 0;
  virtual com::Variant Xray() const = 0;
  virtual void Xray(const com::Variant& value) = 0;
  virtual com::Variant SpotType() const = 0;
  virtual void SpotType(const com::Variant& value) = 0;
  virtual com::Variant SpotSize() const = 0;
  virtual void SpotSize(const com::Variant& value) = 0;
  virtual com::Variant Method() const = 0;
  virtual void Method(const com::Variant& value) = 0;
  virtual com::Variant RegName() const = 0;
  virtual void RegName(const com::Variant& value) = 0;
  virtual com::Variant Spectrum() const = 0;
  virtual void Spectrum(const com::Variant& value) = 0;
  virtual com::Variant Sig() const = 0;
  virtual void Sig(const com::Variant& value) = 0;
  virtual com::Variant Dither() const = 0;
  virtual void Dither(const com::Variant& value) = 0;
  virtual com::Variant Hlin() const = 0;
  virtual void Hlin(const com::Variant& value) = 0;
  virtual com::Variant Template() const = 0;
  virtual void Template(const com::Variant& value) = 0;
  virtual com::Variant SrcEnergy() const = 0;
  virtual void SrcEnergy(const com::Variant& value) = 0;
  virtual com::Variant SenFactorExp() const = 0;
  virtual void SenFactorExp(const com::Variant& value) = 0;
  virtual com::Variant SOperator() const = 0;
  virtual void SOperator(const com::Variant& value) = 0;

  virtual void NewSpectrum() = 0;
  virtual void ScanVisible(bool visible) = 0;
  virtual void MarkerLine(double energy) = 0;
  // The vector is borrowed for the call; an implementation that needs the values later must copy
  // them.
  virtual double UpData(const std::vector<long>& buf, long start, long cnt) = 0;
  // 1 the depth-profile chart, anything else the spectrum chart.
  virtual void ShowChart(short vmode) = 0;
  // Not const, so the numbering may move on with a call; ask once and keep the result.
  virtual long GetNextGrpNum(short grptype) = 0;
  // A running counter, one up on every read.
  virtual std::string Scounter() = 0;
  // Peak and group arrive as bare pointers: by the COM counting rules, an implementation that
  // keeps one takes its own reference.
  virtual void AddPKExt(IPeak* pk) = 0;
  virtual void AddBGExt(ICompositionGroup* group) = 0;
  // The cross-section rows: first index the column, second the row.
  virtual com::Variant scofield() const = 0;
  // There is no reader for the shift, so a caller that wants to restore it must remember it.
  virtual void BeShift(const com::Variant& shift) = 0;
  virtual void el_spectrumChange(ISpectrumDataset* spectrum) = 0;
  virtual com::Variant MarkLink() const = 0;
  virtual com::Variant MDocBar() const = 0;
  virtual com::Variant MParent() const = 0;
  virtual long Doctop() const = 0;
  virtual long Docleft() const = 0;
  virtual com::Variant Popx1() const = 0;
  virtual com::Variant Tracker() const = 0;
  virtual double dist(double a, double b) const = 0;
  virtual void Extrescale() = 0;
  virtual void GShoIt(bool showFirst) = 0;
  virtual void ActiveBar1_Click(const std::string& tool) = 0;
  virtual com::ComPtr<IPeak> CurrentPeak() const = 0;
  virtual void CurrentPeak(IPeak* peak) = 0;
};

}  // namespace vorncore
