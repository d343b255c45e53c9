/*
 * Runs the COM class lookup inside one process: modules announce their classes, and callers find
 * class factories by CLSID or ProgID. Each ServerModule adds itself to a shared list when built
 * and leaves it when destroyed. CoGetClassObject searches that list first, then reads the library
 * path from the registry, loads the library and calls its DllGetClassObject; CoCreateInstance
 * builds on the factory found there. The list has one mutex, and each module has another for its
 * factories.
 */
#include "com/Module.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "com/ErrorInfo.h"
#include "registry/Key.h"

namespace com {
namespace {

// Counts the reasons to stay loaded, from LockServer and from objects that call Module::lock. It
// is atomic because no mutex guards it.
std::atomic<long> moduleLocks{0};

struct LoadedModules {
  std::mutex lock;
  std::vector<ServerModule*> modules;
};

// Built on first use, so a ServerModule that is a global object can register itself whatever the
// order of static initialization.
LoadedModules& loaded() {
  static LoadedModules m;
  return m;
}

// The pointer leads into the vector and may be invalid once addClass grows it.
const ClassEntry* entryOf(const std::vector<ClassEntry>& classes, REFCLSID clsid) {
  for (const auto& e : classes)
    if (e.clsid == clsid) return &e;
  return nullptr;
}

// An entry point of the server library at path, loading the library when it is not yet in the process.
void* serverEntry(const std::string& path, const char* name, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    // dlerror describes the latest failure, so it is read before another dl call can replace the
    // text.
    error = dlerror();
    return nullptr;
  }
  // The handle is not closed, so the address stays usable after this returns.
  void* entry = dlsym(library, name);
  if (!entry) error = path + " does not export " + name;
  return entry;
}

HRESULT callServerEntry(const std::string& path, const char* name) {
  std::string error;
  void* entry = serverEntry(path, name, error);
  if (!entry) return reportError(E_FAIL, error, GUID_NULL, path);
  return reinterpret_cast<HRESULT (*)()>(entry)();
}

}  // namespace

void Module::lock() { ++moduleLocks; }
void Module::unlock() { --moduleLocks; }
long Module::lockCount() { return moduleLocks; }

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return create_(outer, riid, ppv);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  lock ? Module::lock() : Module::unlock();
  return S_OK;
}

ServerModule::ServerModule(TypeLibrary library, std::vector<ClassEntry> classes)
    : library_(std::move(library)), classes_(std::move(classes)), factories_(classes_.size()) {
  std::lock_guard guard(loaded().lock);
  loaded().modules.push_back(this);
}

ServerModule::~ServerModule() {
  std::lock_guard guard(loaded().lock);
  std::erase(loaded().modules, this);
}

void ServerModule::addClass(ClassEntry entry) {
  // classes_ and factories_ run in parallel by index, so both grow under one hold. The list lock
  // is taken too because lookups read the classes of listed modules while holding it.
  std::scoped_lock guard(loaded().lock, factoriesLock_);
  classes_.push_back(std::move(entry));
  factories_.emplace_back();
}

HRESULT ServerModule::getClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  std::lock_guard guard(factoriesLock_);
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    if (classes_[i].clsid != clsid) continue;
    // The factory is made on the first request and kept in its slot, so later requests share it.
    if (!factories_[i]) {
      HRESULT hr = createInstance<ClassFactory>(IClassFactory::iid, factories_[i].outVoid(), classes_[i].create);
      if (FAILED(hr)) return hr;
    }
    return factories_[i]->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerModule::canUnloadNow() const { return Module::lockCount() == 0 ? S_OK : S_FALSE; }

HRESULT ServerModule::registerServer(const std::string& libraryPath) const {
  // Keys are written one by one with no rollback; an exception ends the run with the earlier ones
  // in place.
  try {
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d", library_.major, library_.minor);
    for (const auto& entry : classes_) {
      // An entry with registeredAs set writes the keys of the class it points to instead of its
      // own. Entries with no match or no ProgID are passed over.
      const ClassEntry* e = entry.registeredAs == GUID_NULL ? &entry : entryOf(classes_, entry.registeredAs);
      if (!e || e->progId.empty()) continue;
      std::string clsidKey = "CLSID\\" + toString(e->clsid);
      registry::Key::create(HKEY_CLASSES_ROOT, clsidKey).writeString("", e->description);
      auto server = registry::Key::create(HKEY_CLASSES_ROOT, clsidKey + "\\InprocServer32");
      server.writeString("", libraryPath);
      server.writeString("ThreadingModel", "Apartment");
      registry::Key::create(HKEY_CLASSES_ROOT, e->progId).writeString("", e->description);
      registry::Key::create(HKEY_CLASSES_ROOT, e->progId + "\\CLSID").writeString("", toString(e->clsid));
      registry::Key::create(HKEY_CLASSES_ROOT, clsidKey + "\\ProgID").writeString("", e->progId);
      registry::Key::create(HKEY_CLASSES_ROOT, clsidKey + "\\Version").writeString("", version);
      registry::Key::create(HKEY_CLASSES_ROOT, clsidKey + "\\Typelib").writeString("", toString(library_.libid));
    }
    auto lib = registry::Key::create(HKEY_CLASSES_ROOT, "TypeLib\\" + toString(library_.libid) + "\\" + version);
    lib.writeString("", library_.name);
    return S_OK;
  } catch (const std::exception& e) { return reportError(E_ACCESSDENIED, e.what(), GUID_NULL, library_.name); }
}

HRESULT ServerModule::unregisterServer() const {
  try {
    auto root = registry::Key::open(HKEY_CLASSES_ROOT, "");
    if (!root) return S_OK;
    for (const auto& e : classes_) {
      if (e.progId.empty()) continue;
      root->deleteTree("CLSID\\" + toString(e.clsid));
      root->deleteTree(e.progId);
    }
    return S_OK;
  } catch (const std::exception& e) { return reportError(E_ACCESSDENIED, e.what(), GUID_NULL, library_.name); }
}

std::string libraryPathOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) && info.dli_fname) return info.dli_fname;
  return {};
}

HRESULT registerServerLibrary(const std::string& path) { return callServerEntry(path, "DllRegisterServer"); }

HRESULT unregisterServerLibrary(const std::string& path) { return callServerEntry(path, "DllUnregisterServer"); }

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  // parseGuid also takes a GUID without braces, but here just the braced form counts as a CLSID;
  // other text is treated as a ProgID.
  if (auto parsed = parseGuid(progId); parsed && progId[0] == '{') {
    *clsid = *parsed;
    return S_OK;
  }
  {
    // Classes in loaded modules win over the registry, and their ProgIDs are compared without
    // regard to case.
    std::lock_guard guard(loaded().lock);
    for (ServerModule* m : loaded().modules)
      for (const auto& e : m->classes())
        if (!e.progId.empty() && strcasecmp(e.progId.c_str(), progId) == 0) {
          *clsid = e.clsid;
          return S_OK;
        }
  }
  auto key = registry::Key::open(HKEY_CLASSES_ROOT, std::string(progId) + "\\CLSID");
  auto text = key ? key->readString("") : std::nullopt;
  auto parsed = text ? parseGuid(*text) : std::nullopt;
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string& progId) {
  auto key = registry::Key::open(HKEY_CLASSES_ROOT, "CLSID\\" + toString(clsid) + "\\ProgID");
  auto text = key ? key->readString("") : std::nullopt;
  if (!text) return REGDB_E_CLASSNOTREG;
  progId = *text;
  return S_OK;
}

}  // namespace com

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  {
    // This block must end before a library is loaded: a ServerModule constructed during dlopen
    // takes the same mutex in its constructor and would deadlock.
    auto& m = com::loaded();
    std::lock_guard guard(m.lock);
    for (com::ServerModule* module : m.modules)
      if (com::entryOf(module->classes(), clsid)) return module->getClassObject(clsid, riid, ppv);
  }
  // The error information names the class looked for, and the library that would not load.
  const std::string name = com::toString(clsid);
  auto key = registry::Key::open(HKEY_CLASSES_ROOT, "CLSID\\" + name + "\\InprocServer32");
  auto path = key ? key->readString("") : std::nullopt;
  if (!path) return com::reportError(REGDB_E_CLASSNOTREG, "Class not registered: " + name, GUID_NULL, {});
  std::string error;
  void* get = com::serverEntry(*path, "DllGetClassObject", error);
  if (!get)
    return com::reportError(REGDB_E_CLASSNOTREG, "Class not registered: " + name + " (" + error + ")", GUID_NULL, {});
  return reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(get)(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  com::ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::iid, factory.outVoid());
  if (FAILED(hr)) return hr;
  // The factory reference is released on return; the created object lives on by its own reference.
  return factory->CreateInstance(outer, riid, ppv);
}
