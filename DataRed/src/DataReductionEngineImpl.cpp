/*
 * Implements the engine's factory, conversion and lookup calls, and keeps the process-wide
 * reference energy. Datasets and satellite groups are created here, but their own classes fill
 * them and judge the arguments. The two DAO calls translate between one-dimensional SAFEARRAYs and
 * byte strings. The reference energy is read from the registry on first use and shared by all
 * callers under a mutex. Loading from and saving to tables is refused with E_NOTIMPL.
 */
#include "DataReductionEngineImpl.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "spectrelcore/PackedArray.h"
#include "spectrelcore/ReferenceEnergy.h"
#include "spectrelcore/Satellites.h"
#include "SpectrumDatasetImpl.h"
#include "XRaySatelliteGroupImpl.h"
#include "ZuziviImport.h"
#include "registry/Key.h"

namespace {

spectrel::ClassRegistration<TDataReductionEngineImpl> registration(CLSID_DataReductionEngine,
                                                                   spectrel::ClassKind::Plain);

constexpr const char* kConfigurationKey = "\\SOFTWARE\\Corvane\\Tarnex\\Configuration";

// A missing key and a registry error look the same to the caller: no text, which
// ReferenceEnergyFromText must be able to take.
std::optional<std::string> configuredReferenceEnergy() {
  try {
    std::optional<registry::Key> key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
    if (!key) return std::nullopt;
    return key->readString("ReferenceEnergy");
  } catch (const registry::RegistryError&) { return std::nullopt; }
}

// Registry errors are not caught here, unlike in configuredReferenceEnergy, so they pass through
// lookupServer to its caller.
std::optional<std::string> defaultValueOf(const std::string& path) {
  std::optional<registry::Key> key = registry::Key::open(HKEY_CLASSES_ROOT, path);
  if (!key) return std::nullopt;
  return key->readString("");
}

// Guards referenceEnergy, which stays empty until the first use and after each reset.
std::mutex referenceEnergyMutex;
std::optional<double> referenceEnergy;

}  // namespace

double spectrel::GetReferenceEnergy() {
  std::lock_guard lock(referenceEnergyMutex);
  // The lock is held during the registry read, so threads that arrive together cause one read and
  // get the same value. A value derived from missing configuration is kept as well, until
  // resetReferenceEnergy is called.
  if (!referenceEnergy) referenceEnergy = ReferenceEnergyFromText(configuredReferenceEnergy());
  return *referenceEnergy;
}

void spectrel::resetReferenceEnergy() {
  std::lock_guard lock(referenceEnergyMutex);
  referenceEnergy.reset();
}

// Persistence belongs to the clients.

void TDataReductionEngineImpl::loadFromTables() { com::fail(E_NOTIMPL); }
void TDataReductionEngineImpl::saveToTables() { com::fail(E_NOTIMPL); }
void TDataReductionEngineImpl::loadFromZuziviFile(std::string_view, SAFEARRAY*) { com::fail(E_NOTIMPL); }

HRESULT TDataReductionEngineImpl::importSpectra(BSTR Filename, EnumImportFileTypes FileType, IEDoc** Value) {
  if (!Value) return E_POINTER;
  *Value = nullptr;
  return spectrel::zuzivi_import::ImportSpectra(this, std::string(com::view(Filename)), FileType, Value);
}

com::ComPtr<ISpectrumDataset> TDataReductionEngineImpl::createSpectrumDataset(double LowBe, double DBe, LONG Npts,
                                                                              LONG NScans, LONG DwellMs,
                                                                              LONG Resolution, BSTR History,
                                                                              SAFEARRAY* Data) {
  com::ComPtr<TSpectrumDatasetImpl> dataset = spectrel::makeOwned<TSpectrumDatasetImpl>();
  // A refusal keeps the error information the dataset gave it.
  com::impl::passOn(dataset->BindToData(LowBe, DBe, Npts, NScans, DwellMs, Resolution, Data, History));
  return dataset;
}

com::Bstr TDataReductionEngineImpl::arrayToDAO(VARIANT* Valarray) {
  if (!Valarray) com::fail(E_POINTER);
  if (!(Valarray->vt & VT_ARRAY)) com::fail(E_INVALIDARG);
  // A by-reference variant holds a pointer to the array pointer, and either of the two may be
  // null; both cases end in E_INVALIDARG below.
  SAFEARRAY* psa = (Valarray->vt & VT_BYREF) ? (Valarray->pparray ? *Valarray->pparray : nullptr) : Valarray->parray;
  if (!psa || SafeArrayGetDim(psa) != 1) com::fail(E_INVALIDARG);
  const VARTYPE elementType = Valarray->vt & VT_TYPEMASK;
  // The element size must match the declared type, because the packing reads count elements of
  // that type straight from the array's memory.
  if (SafeArrayGetElemsize(psa) != spectrel::PackedElementSize(elementType)) com::fail(E_INVALIDARG);
  LONG lower = 0;
  LONG upper = 0;
  if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper))) com::fail(E_INVALIDARG);
  // Computed in 64 bits, since extreme bounds would overflow a LONG. Bounds 0 to 4 give 5
  // elements; arrays with fewer than two are refused.
  const std::int64_t count = std::int64_t{upper} - lower + 1;
  if (count < 2) com::fail(E_INVALIDARG);
  spectrel::ArrayAccess data(psa, "unable to access the array");
  return com::Bstr::fromBytes(spectrel::ArrayToDAO(elementType, data.as<void>(), static_cast<std::size_t>(count)));
}

void TDataReductionEngineImpl::daoToArray(BSTR Packed, LONG VT_type, SAFEARRAY** Value) {
  if (!Value || !Packed) com::fail(E_POINTER);
  const std::string_view bytes = spectrel::DAOToArray(com::view(Packed), VT_type);
  const std::size_t count = bytes.size() / spectrel::PackedElementSize(VT_type);
  // Without one whole element no array is made and *Value is not written, so the caller should
  // have set it to null.
  if (count == 0) return;
  // The wrapper owns the new zero-based array until Detach, so a failure while copying frees it.
  com::SafeArray array(SafeArrayCreateVector(static_cast<VARTYPE>(VT_type), 0, static_cast<ULONG>(count)));
  if (!array.get()) com::fail(E_OUTOFMEMORY);
  {
    // The inner block ends the access before the array is detached and handed to the caller.
    spectrel::ArrayAccess data(array.get(), "unable to access the array");
    std::memcpy(data.as<void>(), bytes.data(), bytes.size());
  }
  *Value = array.Detach();
}

com::ComPtr<IXRaySatelliteGroup> TDataReductionEngineImpl::createBuiltinSatelliteGroup(EnumXraySources Source) {
  // A source without a built-in group is the caller's error, and is refused before anything is
  // created.
  const std::optional<int> index = spectrel::BuiltinSatelliteIndex(Source);
  if (!index) com::fail(E_INVALIDARG);
  return TXRaySatelliteGroupImpl::CreateFromGroup(*spectrel::TSatelliteGroup::CreateBuiltin(*index));
}

com::ComPtr<IXRaySatelliteGroup> TDataReductionEngineImpl::createSatelliteGroup(std::string_view Source, double energy,
                                                                                EnumSatelliteFilterMode filterMode,
                                                                                double coefM, double coefB) {
  return TXRaySatelliteGroupImpl::CreateFromParams(std::string(Source), energy, filterMode, coefM, coefB);
}

com::ComPtr<IXRaySatelliteGroup> TDataReductionEngineImpl::createSatelliteGroupFromString(std::string_view str) {
  return TXRaySatelliteGroupImpl::CreateFromString(str);
}

// Follows two registry steps: from the name to its class ID, then from the class ID to the
// server's path. A break in the chain gives E_FAIL, and ExecDirectory is written only after both
// steps have succeeded.
com::Bstr TDataReductionEngineImpl::lookupServer(std::string_view Server, BSTR* ExecDirectory) {
  if (!ExecDirectory) com::fail(E_POINTER);
  // The name selects one key below the class root and nothing else.
  const std::string progId(Server);
  if (progId.empty() || progId.find('\\') != std::string::npos) com::fail(E_FAIL);
  const std::optional<std::string> clsidText = defaultValueOf(progId + "\\Clsid");
  // Only text that parses as a GUID goes on, and the second key path is built from the parsed
  // value, not from the text as it was read.
  const std::optional<GUID> clsid = clsidText ? com::parseGuid(*clsidText) : std::nullopt;
  if (!clsid) com::fail(E_FAIL);
  const std::optional<std::string> path = defaultValueOf("\\CLSID\\" + com::toString(*clsid) + "\\InprocServer32");
  if (!path) com::fail(E_FAIL);
  const std::size_t separator = path->find_last_of("\\/");
  // The directory keeps its trailing separator: for C:\Apps\srv.dll the separator is at 7, so 8
  // characters remain, C:\Apps\. A path without a separator gives an empty directory.
  const std::size_t directoryLength = separator == std::string::npos ? 0 : separator + 1;
  *ExecDirectory = com::Bstr(std::string_view(*path).substr(0, directoryLength)).Detach();
  return *path;
}
