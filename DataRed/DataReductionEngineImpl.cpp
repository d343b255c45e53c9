/*
 * Serves as the entry object through which clients obtain datasets, documents and satellite
 * groups, and adds two unrelated services: packing arrays into strings and locating a registered
 * server file. Most calls follow one path: check the arguments inside guardedEngine, let a helper
 * or implementation class do the work, then detach the finished object or string into the out
 * parameter. The engine's methods use no data members of their own. The one piece of state here is
 * the process-wide reference energy, which is guarded by a mutex and filled on first use.
 */
#include "DataReductionEngineImpl.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "PackedArray.h"
#include "ReferenceEnergy.h"
#include "Satellites.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"
#include "XRaySatelliteGroupImpl.h"
#include "ZuziviImport.h"
#include "registry/Key.h"

namespace {

// Constructing this static registers the class while the module's globals are initialised, so no
// other function here has to do it.
spectrel::ClassRegistration<TDataReductionEngineImpl> registration(CLSID_DataReductionEngine,
                                                                   spectrel::ClassKind::Plain);

constexpr const char* kConfigurationKey = "\\SOFTWARE\\Corvane\\Tarnex\\Configuration";

template <class Body>
HRESULT guardedEngine(Body&& body) {
  return spectrel::guarded(IID_IDataReductionEngine, CLSID_DataReductionEngine, std::forward<Body>(body));
}

// A missing key and a registry error both come back as nullopt, so an unreadable configuration
// never surfaces as an exception. ReferenceEnergyFromText then decides what absent text means.
std::optional<std::string> configuredReferenceEnergy() {
  try {
    std::optional<registry::Key> key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
    if (!key) return std::nullopt;
    return key->readString("ReferenceEnergy");
  } catch (const registry::RegistryError&) {
    return std::nullopt;
  }
}

// Unlike configuredReferenceEnergy, this lets registry errors propagate; LookupServer calls it
// inside guardedEngine.
std::optional<std::string> defaultValueOf(const std::string& path) {
  std::optional<registry::Key> key = registry::Key::open(HKEY_CLASSES_ROOT, path);
  if (!key) return std::nullopt;
  return key->readString("");
}

std::mutex referenceEnergyMutex;
std::optional<double> referenceEnergy;

}  // namespace

double spectrel::GetReferenceEnergy() {
  std::lock_guard lock(referenceEnergyMutex);
  // The registry is read while the lock is held, so threads that arrive together on first use wait
  // and all get the same value. If the conversion throws, the optional stays empty and the next
  // call tries again.
  if (!referenceEnergy) referenceEnergy = ReferenceEnergyFromText(configuredReferenceEnergy());
  return *referenceEnergy;
}

void spectrel::resetReferenceEnergy() {
  std::lock_guard lock(referenceEnergyMutex);
  referenceEnergy.reset();
}

// Persistence belongs to the clients.

HRESULT TDataReductionEngineImpl::LoadFromTables() { return E_NOTIMPL; }

HRESULT TDataReductionEngineImpl::SaveToTables() { return E_NOTIMPL; }

HRESULT TDataReductionEngineImpl::LoadFromZuziviFile(BSTR, SAFEARRAY*) { return E_NOTIMPL; }

HRESULT TDataReductionEngineImpl::ImportSpectra(BSTR Filename, EnumImportFileTypes FileType, IEDoc** Value) {
  // The pointer is checked and cleared before the guarded part, so a failed import leaves the
  // caller with null unless the importer itself stored something.
  if (!Value) return E_POINTER;
  *Value = nullptr;
  return guardedEngine([&]() -> HRESULT {
    return spectrel::zuzivi_import::ImportSpectra(this, std::string(com::view(Filename)), FileType, Value);
  });
}

HRESULT TDataReductionEngineImpl::CreateSpectrumDataset(double LowBe, double DBe, LONG Npts, LONG NScans,
                                                        LONG DwellMs, LONG Resolution, BSTR History,
                                                        SAFEARRAY* Data, ISpectrumDataset** Value) {
  return guardedEngine([&]() -> HRESULT {
    // The slot must hold null on entry, because the later assignment would overwrite an existing
    // pointer without releasing it.
    if (!Value || *Value) return E_INVALIDARG;
    com::ComPtr<TSpectrumDatasetImpl> dataset = spectrel::makeOwned<TSpectrumDatasetImpl>();
    // A refusal keeps the error information the dataset gave it.
    if (HRESULT hr = dataset->BindToData(LowBe, DBe, Npts, NScans, DwellMs, Resolution, Data, History); FAILED(hr))
      return hr;
    *Value = dataset.detach();
    return S_OK;
  });
}

HRESULT TDataReductionEngineImpl::ArrayToDAO(VARIANT* Valarray, BSTR* Packed) {
  return guardedEngine([&]() -> HRESULT {
    if (!Valarray || !Packed) return E_POINTER;
    if (!(Valarray->vt & VT_ARRAY)) return E_INVALIDARG;
    // A by-reference variant holds a pointer to the array pointer, so it needs one more
    // dereference, and either level may be null.
    SAFEARRAY* psa = (Valarray->vt & VT_BYREF) ? (Valarray->pparray ? *Valarray->pparray : nullptr)
                                               : Valarray->parray;
    if (!psa || SafeArrayGetDim(psa) != 1) return E_INVALIDARG;
    const VARTYPE elementType = Valarray->vt & VT_TYPEMASK;
    // The element width must agree with the variant's type tag, since the packer reads the raw
    // memory by that tag. An array tagged as doubles but holding 4-byte elements is refused here.
    if (SafeArrayGetElemsize(psa) != spectrel::PackedElementSize(elementType)) return E_INVALIDARG;
    LONG lower = 0;
    LONG upper = 0;
    if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper))) return E_INVALIDARG;
    // Widened to 64 bits because the bounds can span more than a LONG holds. Bounds 0 to 9 give 10
    // elements; bounds 5 to 5 give 1, which the next check refuses.
    const std::int64_t count = std::int64_t{upper} - lower + 1;
    if (count < 2) return E_INVALIDARG;
    spectrel::ArrayAccess data(psa, "unable to access the array");
    *Packed = com::Bstr::fromBytes(spectrel::ArrayToDAO(elementType, data.as<void>(), static_cast<std::size_t>(count)))
                  .Detach();
    return S_OK;
  });
}

HRESULT TDataReductionEngineImpl::DAOToArray(BSTR Packed, LONG VT_type, SAFEARRAY** Value) {
  return guardedEngine([&]() -> HRESULT {
    if (!Value || !Packed) return E_POINTER;
    const std::string_view bytes = spectrel::DAOToArray(com::view(Packed), VT_type);
    // Converts bytes to elements: 24 bytes of 8-byte doubles make 3 elements.
    const std::size_t count = bytes.size() / spectrel::PackedElementSize(VT_type);
    // An empty payload counts as success, but no array is created and *Value keeps what the caller
    // put there.
    if (count == 0) return S_OK;
    com::SafeArray array(SafeArrayCreateVector(static_cast<VARTYPE>(VT_type), 0, static_cast<ULONG>(count)));
    if (!array.get()) return E_OUTOFMEMORY;
    {
      // The inner block ends this access before the array is detached, so the caller doesn't
      // receive it while it is still in use here.
      spectrel::ArrayAccess data(array.get(), "unable to access the array");
      std::memcpy(data.as<void>(), bytes.data(), bytes.size());
    }
    *Value = array.Detach();
    return S_OK;
  });
}

HRESULT TDataReductionEngineImpl::CreateBuiltinSatelliteGroup(EnumXraySources Source, IXRaySatelliteGroup** Value) {
  return guardedEngine([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    SPECTREL_CHECK(*Value == nullptr);
    // A source without a built-in table yields no index and is refused before any group is built.
    const std::optional<int> index = spectrel::BuiltinSatelliteIndex(Source);
    if (!index) return E_INVALIDARG;
    *Value = TXRaySatelliteGroupImpl::CreateFromGroup(*spectrel::TSatelliteGroup::CreateBuiltin(*index)).detach();
    return S_OK;
  });
}

HRESULT TDataReductionEngineImpl::CreateSatelliteGroup(BSTR Source, double energy, EnumSatelliteFilterMode filterMode,
                                                       double coefM, double coefB, IXRaySatelliteGroup** Value) {
  return guardedEngine([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    *Value = TXRaySatelliteGroupImpl::CreateFromParams(std::string(com::view(Source)), energy, filterMode, coefM,
                                                       coefB)
                 .detach();
    return S_OK;
  });
}

HRESULT TDataReductionEngineImpl::CreateSatelliteGroupFromString(BSTR str, IXRaySatelliteGroup** Value) {
  return guardedEngine([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    *Value = TXRaySatelliteGroupImpl::CreateFromString(com::view(str)).detach();
    return S_OK;
  });
}

HRESULT TDataReductionEngineImpl::LookupServer(BSTR Server, BSTR* ExecDirectory, BSTR* Executable) {
  return guardedEngine([&]() -> HRESULT {
    if (!ExecDirectory || !Executable) return E_POINTER;
    // The name selects one key below the class root and nothing else.
    const std::string progId(com::view(Server));
    if (progId.empty() || progId.find('\\') != std::string::npos) return E_FAIL;
    const std::optional<std::string> clsidText = defaultValueOf(progId + "\\Clsid");
    // The text is parsed and then printed again for the next path, so a malformed class id stops
    // the lookup instead of becoming part of a key name.
    const std::optional<GUID> clsid = clsidText ? com::parseGuid(*clsidText) : std::nullopt;
    if (!clsid) return E_FAIL;
    const std::optional<std::string> path = defaultValueOf("\\CLSID\\" + com::toString(*clsid) + "\\InprocServer32");
    if (!path) return E_FAIL;
    const std::size_t separator = path->find_last_of("\\/");
    // The directory keeps its trailing separator. For C:\Lab\red.dll the last separator is at
    // index 6, so 7 characters, C:\Lab\, are returned. A bare file name gives an empty directory,
    // and Executable receives the whole registered path in either case.
    const std::size_t directoryLength = separator == std::string::npos ? 0 : separator + 1;
    *ExecDirectory = com::Bstr(std::string_view(*path).substr(0, directoryLength)).Detach();
    *Executable = com::Bstr(*path).Detach();
    return S_OK;
  });
}
