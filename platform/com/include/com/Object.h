#pragma once
// Implementation side of the component model: a class lists the interfaces it answers,
// and a final wrapper (Instance, AggregatedInstance, or a library's own) supplies the
// reference counting. A class body then holds only its own members.
#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com/ComError.h"
#include "com/ComPtr.h"

namespace com {

// Live objects and server locks of the process.
class Module {
 public:
  static void lock();
  static void unlock();
  static long lockCount();
};

// Answered by every object built on Object<>: lets a library recognise its own objects.
struct ObjectIdentity {
  static constexpr IID iid = makeGuid("6A7F0C51-3E2B-4C1D-9A8E-5B4D3C2A1F00");
  virtual ~ObjectIdentity() = default;
};

namespace detail {

template <class X, class = void>
struct InterfaceOf {
  using type = X;
};
template <class X>
struct InterfaceOf<X, std::void_t<typename X::Interface>> {
  using type = typename X::Interface;
};

// The pointer for riid among I and its bases, or null.
template <class I>
void* find(REFIID riid, I* p) {
  if constexpr (std::is_same_v<I, IUnknown>) {
    return nullptr;
  } else {
    if (riid == I::iid) return p;
    return find<typename I::Base>(riid, static_cast<typename I::Base*>(p));
  }
}

}  // namespace detail

struct NoModuleLock {};

template <class... Interfaces>
class Object : public ObjectIdentity, public Interfaces... {
 public:
  using Primary = typename detail::InterfaceOf<std::tuple_element_t<0, std::tuple<Interfaces...>>>::type;

  Object() : locked_(true) { Module::lock(); }
  explicit Object(NoModuleLock) : locked_(false) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() override {
    if (locked_) Module::unlock();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

  // Runs once after construction, before the first client reference; a failure destroys the object.
  virtual HRESULT FinalConstruct() { return S_OK; }
  // Runs once when the last reference goes, before destruction.
  virtual void FinalRelease() {}

  ULONG refCount() const { return m_dwRef; }
  IUnknown* identity() {
    return static_cast<Primary*>(static_cast<typename std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this));
  }

  // The interface pointer for riid without a reference, or null.
  void* findInterface(REFIID riid) {
    if (riid == IUnknown::iid) return identity();
    if (riid == ObjectIdentity::iid) return static_cast<ObjectIdentity*>(this);
    void* p = nullptr;
    ((p = p ? p
            : detail::find<typename detail::InterfaceOf<Interfaces>::type>(
                  riid, static_cast<typename detail::InterfaceOf<Interfaces>::type*>(static_cast<Interfaces*>(this)))),
     ...);
    return p;
  }

  HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = findInterface(riid);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 protected:
  std::atomic<ULONG> m_dwRef{0};

 private:
  bool locked_;
};

// An ordinary reference-counted object.
template <class T>
class Instance final : public T {
 public:
  template <class... A>
  explicit Instance(A&&... args) : T(std::forward<A>(args)...) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return this->InternalQueryInterface(riid, ppv); }
  ULONG AddRef() override { return ++this->m_dwRef; }
  ULONG Release() override {
    ULONG n = --this->m_dwRef;
    if (n == 0) {
      this->m_dwRef = 1;  // a guard against re-entry while releasing
      this->FinalRelease();
      delete this;
    }
    return n;
  }
};

// An object aggregated by an outer object: its interfaces delegate to the outer unknown,
// and this inner unknown holds the real count.
template <class T>
class AggregatedInstance final : public IUnknown {
  class Contained final : public T {
   public:
    explicit Contained(IUnknown* outer) : outer_(outer) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return outer_->AddRef(); }
    ULONG Release() override { return outer_->Release(); }

   private:
    IUnknown* outer_;
  };

 public:
  explicit AggregatedInstance(IUnknown* outer) : object_(outer) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IUnknown::iid) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = object_.findInterface(riid);
    if (!*ppv) return E_NOINTERFACE;
    object_.AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      refs_ = 1;
      object_.FinalRelease();
      delete this;
    }
    return n;
  }
  T& object() { return object_; }

 private:
  ~AggregatedInstance() = default;
  Contained object_;
  std::atomic<ULONG> refs_{0};
};

// Builds an object, runs its final construction and hands out riid; a failure destroys it.
template <class T, class... A>
HRESULT createInstance(REFIID riid, void** ppv, A&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* p = new (std::nothrow) Instance<T>(std::forward<A>(args)...);
  if (!p) return E_OUTOFMEMORY;
  p->AddRef();
  HRESULT hr = p->FinalConstruct();
  if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
  p->Release();
  return hr;
}

// Builds an aggregatable object: with an outer unknown only IUnknown may be asked for.
template <class T>
HRESULT createAggregatable(IUnknown* outer, REFIID riid, void** ppv) {
  if (!outer) return createInstance<T>(riid, ppv);
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IUnknown::iid) return CLASS_E_NOAGGREGATION;
  auto* inner = new (std::nothrow) AggregatedInstance<T>(outer);
  if (!inner) return E_OUTOFMEMORY;
  inner->AddRef();
  HRESULT hr = inner->object().FinalConstruct();
  if (SUCCEEDED(hr)) hr = inner->QueryInterface(riid, ppv);
  inner->Release();
  return hr;
}

// Builds an object for use inside a library, holding it by its implementation class.
template <class T, class... A>
ComPtr<T> make(A&&... args) {
  auto* p = new Instance<T>(std::forward<A>(args)...);
  ComPtr<T> holder(p);
  if (HRESULT hr = p->FinalConstruct(); FAILED(hr)) throw ComError(hr, systemMessage(hr));
  return holder;
}

// The implementation object behind an interface pointer when it is a T of this process, else null.
template <class T>
T* implementationOf(IUnknown* p) {
  if (!p) return nullptr;
  ObjectIdentity* id = nullptr;
  if (FAILED(p->QueryInterface(ObjectIdentity::iid, reinterpret_cast<void**>(&id))) || !id) return nullptr;
  T* impl = dynamic_cast<T*>(id);
  p->Release();  // the caller's reference keeps the object alive
  return impl;
}

// ISupportErrorInfo for a class whose errors belong to the interfaces I.
template <class... I>
class SupportsErrorInfo : public ISupportErrorInfo {
 public:
  using Interface = ISupportErrorInfo;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return ((riid == I::iid) || ...) ? S_OK : S_FALSE; }
};

}  // namespace com
