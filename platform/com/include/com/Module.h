#pragma once
// Component servers: class objects, the class table of the process, registration in
// HKEY_CLASSES_ROOT, and creation by class identifier or ProgID.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/Object.h"

namespace com {

// A class as its type library declares it.
struct CoclassDecl {
  CLSID clsid;
  const char* name;
  const char* helpString;
  bool creatable;
  const IID* defaultInterface;
  const IID* defaultSource;
};

using Creator = std::function<HRESULT(IUnknown* outer, REFIID riid, void** ppv)>;

// A class factory over a creation function; holds no module lock.
class ClassFactory : public Object<IClassFactory> {
 public:
  explicit ClassFactory(Creator create) : Object(NoModuleLock{}), create_(std::move(create)) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  Creator create_;
};

// A creation function that hands every client the same object, built once on first use
// whichever threads ask at the same time.
template <class T>
Creator singletonCreator() {
  struct Shared {
    std::mutex lock;
    ComPtr<IUnknown> object;
  };
  auto shared = std::make_shared<Shared>();
  return [shared](IUnknown* outer, REFIID riid, void** ppv) -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IUnknown> object;
    {
      std::lock_guard guard(shared->lock);
      if (!shared->object) {
        if (HRESULT hr = createInstance<T>(IUnknown::iid, shared->object.outVoid()); FAILED(hr)) return hr;
      }
      object = shared->object;
    }
    return object->QueryInterface(riid, ppv);
  };
}

template <class T>
Creator aggregatableCreator() {
  return [](IUnknown* outer, REFIID riid, void** ppv) { return createAggregatable<T>(outer, riid, ppv); };
}

template <class T>
Creator plainCreator() {
  return [](IUnknown* outer, REFIID riid, void** ppv) -> HRESULT {
    if (ppv) *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return createInstance<T>(riid, ppv);
  };
}

struct ClassEntry {
  CLSID clsid;
  std::string progId;       // empty: no ProgID and no registry entries of its own
  std::string description;  // written as the class's description when registered
  Creator create;
  // The class whose registration this entry shares (it writes that class's keys instead).
  CLSID registeredAs = GUID_NULL;
};

struct TypeLibrary {
  std::string name;
  GUID libid;
  int major = 1;
  int minor = 0;
};

// One component library: its classes, its class objects and its registration.
class ServerModule {
 public:
  ServerModule(TypeLibrary library, std::vector<ClassEntry> classes);
  ~ServerModule();
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  const TypeLibrary& library() const { return library_; }
  const std::vector<ClassEntry>& classes() const { return classes_; }
  // Adds a class while the library loads (its units register their classes one by one).
  void addClass(ClassEntry entry);

  // The class object of clsid, made on first request and kept for the module's life.
  HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv);
  HRESULT canUnloadNow() const;
  // Writes the classes under HKEY_CLASSES_ROOT, naming libraryPath as their server.
  HRESULT registerServer(const std::string& libraryPath) const;
  HRESULT unregisterServer() const;

 private:
  TypeLibrary library_;
  std::vector<ClassEntry> classes_;
  std::mutex factoriesLock_;
  std::vector<ComPtr<IClassFactory>> factories_;
};

// Path of the shared library that holds address.
std::string libraryPathOf(const void* address);

// Loads the server library at path, which stays loaded, and calls its DllRegisterServer or
// DllUnregisterServer; a library that cannot be loaded or lacks the entry point gives E_FAIL.
HRESULT registerServerLibrary(const std::string& path);
HRESULT unregisterServerLibrary(const std::string& path);

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string& progId);

}  // namespace com

// The four entry points of a component library, served by the ServerModule that module() returns.
// The library is found by its module's address: the entry points of libraries loaded together
// may resolve to the first one loaded.
#define TARNEX_SERVER_EXPORTS(module)                                                        \
  extern "C" {                                                                               \
  HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {                       \
    return module().getClassObject(clsid, riid, ppv);                                        \
  }                                                                                          \
  HRESULT DllCanUnloadNow() { return module().canUnloadNow(); }                              \
  HRESULT DllRegisterServer() {                                                              \
    return module().registerServer(com::libraryPathOf(static_cast<const void*>(&module()))); \
  }                                                                                          \
  HRESULT DllUnregisterServer() { return module().unregisterServer(); }                      \
  }

// Finds the class object in the modules loaded in the process, else loads the server
// named under HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
// Local servers are made in process as well.
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

namespace com {

// Creates an object by ProgID ("Spectrel.EDoc") or braced class identifier; throws ComError.
template <class I>
ComPtr<I> createObject(std::string_view progIdOrClsid) {
  CLSID clsid;
  std::string name(progIdOrClsid);
  HRESULT hr = CLSIDFromProgID(name.c_str(), &clsid);
  if (FAILED(hr)) throw ComError(hr, systemMessage(hr) + ": " + name);
  ComPtr<I> p;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, p.outVoid());
  if (FAILED(hr)) throw ComError(hr, systemMessage(hr) + ": " + name);
  return p;
}

}  // namespace com
