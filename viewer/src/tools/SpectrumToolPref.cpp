/*
 * Moves a tool's preferences between the registry and the object's fields. upload reads the five
 * shared values, then the extra ones when the tool is "SatSub" or "Smooth", and converts the texts
 * to numbers; update writes the same value names back from the fields. The extra fields keep their
 * former values when another tool is uploaded. The order of the read lists and the indexes used in
 * upload must agree.
 */
#include "SpectrumToolPref.h"

#include <utility>

#include "registry/Key.h"
#include "vb/Conversions.h"

namespace viewer {
namespace {

constexpr const char* kTarnex = "SOFTWARE\\Corvane\\Tarnex";
constexpr const char* kSatSub = "SatSub";
constexpr const char* kSmooth = "Smooth";

// A value's name and the text it takes when missing or empty.
struct Default {
  const char* name;
  std::string text;
};
// A value's name and the text to store.
using Entry = std::pair<const char*, std::string>;

// The tool's key, with "AnalyPrefs" and the tool's subkey made when missing; the key above
// them must exist.
registry::Key toolKey(const std::string& toolId) {
  // Opened rather than created, so a missing key ends in an error and not in a new, empty key.
  std::optional<registry::Key> tarnex = registry::Key::open(HKEY_LOCAL_MACHINE, kTarnex);
  if (!tarnex) com::fail(std::string("The registry key HKEY_LOCAL_MACHINE\\") + kTarnex + " cannot be opened");
  return registry::Key::create(tarnex->handle(), "AnalyPrefs\\" + toolId);
}

// The texts of the values in order, each missing or empty one written back as its default.
std::vector<std::string> readValues(const std::string& toolId, const std::vector<Default>& values) {
  registry::Key key = toolKey(toolId);
  std::vector<std::string> texts;
  for (const Default& value : values) {
    // Missing and empty are treated alike, so an empty region name stored by update comes back
    // from the next upload as the tool's id.
    std::string text = key.readString(value.name).value_or("");
    if (text.empty()) {
      key.writeString(value.name, value.text);
      text = value.text;
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

void writeValues(const std::string& toolId, const std::vector<Entry>& values) {
  registry::Key key = toolKey(toolId);
  for (const auto& [name, text] : values) key.writeString(name, text);
}

// Goes through a double, so that text with a fraction, such as "1.0", is read as a number before
// it is narrowed.
SHORT shortOf(const std::string& text) { return vb::CInt(vb::CDbl(text)); }

// For whole numbers only: a double passed here would lose its fraction, 1.5 becoming "1", so
// tranNear_ and tranFar_ go through vb::CStr instead.
std::string textOf(long value) { return std::to_string(value); }

// The private steps, one key each.
std::vector<std::string> ReadToolPrefs(const std::string& toolId) {
  // upload picks these by position, 0 to 4, so a new value belongs at the end, or the indexes
  // there must change too. "RegName" falls back to the tool's own id.
  return readValues(toolId,
                    {{"OldNameP", "0"}, {"OldNameS", "1"}, {"RemoveP", "0"}, {"RemoveS", "0"}, {"RegName", toolId}});
}
std::vector<std::string> ReadSatSubPrefs() {
  // Positions 0 to 3 in upload; the first two are converted to shorts, the last two to doubles.
  return readValues(kSatSub, {{"UseCaptVal", "1"}, {"FilterOn", "0"}, {"TrnNear", "1.0"}, {"TrnFar", "1.0"}});
}
std::vector<std::string> ReadSmoothPrefs() { return readValues(kSmooth, {{"SmoothMode", "0"}, {"NbrPoints", "8"}}); }

}  // namespace

void SpectrumToolPref::setOldNameP(SHORT value) { oldName_ = value; }
SHORT SpectrumToolPref::oldNameP() { return oldName_; }
void SpectrumToolPref::setOldNameS(SHORT value) { oldNameS_ = value; }
SHORT SpectrumToolPref::oldNameS() { return oldNameS_; }
// Shares oldName_ with setOldNameP, so setting either changes both; update stores the field once,
// as "OldNameP".
void SpectrumToolPref::setOldNameC(SHORT value) { oldName_ = value; }
SHORT SpectrumToolPref::oldNameC() { return oldName_; }
void SpectrumToolPref::setRemoveSec(SHORT value) { removeSec_ = value; }
SHORT SpectrumToolPref::removeSec() { return removeSec_; }
void SpectrumToolPref::setRemovePri(SHORT value) { removePri_ = value; }
SHORT SpectrumToolPref::removePri() { return removePri_; }
// Shares removePri_ with setRemovePri in the same way, stored as "RemoveP".
void SpectrumToolPref::setRemoveCur(SHORT value) { removePri_ = value; }
SHORT SpectrumToolPref::removeCur() { return removePri_; }
void SpectrumToolPref::setRegionName(std::string_view value) { regionName_ = value; }
com::Bstr SpectrumToolPref::regionName() { return com::Bstr(regionName_); }
void SpectrumToolPref::setTranNear(double value) { tranNear_ = value; }
double SpectrumToolPref::tranNear() { return tranNear_; }
void SpectrumToolPref::setTranFar(double value) { tranFar_ = value; }
double SpectrumToolPref::tranFar() { return tranFar_; }
void SpectrumToolPref::setUseCapturePram(SHORT value) { useCapturePram_ = value; }
SHORT SpectrumToolPref::useCapturePram() { return useCapturePram_; }
void SpectrumToolPref::setFilterOn(SHORT value) { filterOn_ = value; }
SHORT SpectrumToolPref::filterOn() { return filterOn_; }
void SpectrumToolPref::setSmoothMode(SHORT value) { smoothMode_ = value; }
SHORT SpectrumToolPref::smoothMode() { return smoothMode_; }
void SpectrumToolPref::setNbrPoints(LONG value) { nbrPoints_ = value; }
LONG SpectrumToolPref::nbrPoints() { return nbrPoints_; }

bool SpectrumToolPref::uploadFromRegistry(BSTR* ToolId) { return upload(std::string(com::view(*ToolId))); }
bool SpectrumToolPref::updateRegistry(BSTR* ToolId) { return update(std::string(com::view(*ToolId))); }

bool SpectrumToolPref::upload(const std::string& toolId) {
  // Reading can also write: for a tool with nothing stored yet this creates its key and stores
  // "0", "1", "0", "0" and the tool's id.
  const std::vector<std::string> shared = ReadToolPrefs(toolId);
  regionName_ = shared[4];
  oldName_ = shortOf(shared[0]);
  oldNameS_ = shortOf(shared[1]);
  removePri_ = shortOf(shared[2]);
  removeSec_ = shortOf(shared[3]);
  // The id is compared with its case, while registry key names ignore case: "satsub" would open
  // the same key as "SatSub" but skip this block.
  if (toolId == kSatSub) {
    const std::vector<std::string> satellite = ReadSatSubPrefs();
    useCapturePram_ = shortOf(satellite[0]);
    filterOn_ = shortOf(satellite[1]);
    tranNear_ = vb::CDbl(satellite[2]);
    tranFar_ = vb::CDbl(satellite[3]);
  }
  if (toolId == kSmooth) {
    const std::vector<std::string> smooth = ReadSmoothPrefs();
    smoothMode_ = shortOf(smooth[0]);
    nbrPoints_ = vb::CLng(vb::CDbl(smooth[1]));
  }
  return true;
}

bool SpectrumToolPref::update(const std::string& toolId) {
  writeValues(toolId, {{"OldNameP", textOf(oldName_)},
                       {"OldNameS", textOf(oldNameS_)},
                       {"RemoveP", textOf(removePri_)},
                       {"RemoveS", textOf(removeSec_)},
                       {"RegName", regionName_}});
  if (toolId == kSatSub)
    writeValues(kSatSub, {{"UseCaptVal", textOf(useCapturePram_)},
                          {"FilterOn", textOf(filterOn_)},
                          {"TrnNear", vb::CStr(tranNear_)},
                          {"TrnFar", vb::CStr(tranFar_)}});
  if (toolId == kSmooth) writeValues(kSmooth, {{"SmoothMode", textOf(smoothMode_)}, {"NbrPoints", textOf(nbrPoints_)}});
  return true;
}

}  // namespace viewer
