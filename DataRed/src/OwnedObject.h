#pragma once
// Owned objects: a child's references are counted on its owner too, so a client holding
// only a child keeps the whole tree alive, and the tree dies in one cascade.
#include <span>
#include <vector>

#include "com/Com.h"
#include "spectrelcore/ConsistencyCheck.h"
#include "spectrelcore/SpectrelError.h"
#include "trace/Trace.h"

namespace spectrel {

// Reports a failed call of the library to the developer (not to the caller).
void consistencyFailure(const char* expression, const char* file, int line, HRESULT hr);

#define SPECTREL_CHECK_HR(call)                                                                        \
  do {                                                                                                 \
    HRESULT spectrel_hr_ = (call);                                                                     \
    if (FAILED(spectrel_hr_)) ::spectrel::consistencyFailure(#call, __FILE__, __LINE__, spectrel_hr_); \
  } while (0)

// The owner bookkeeping of an owned object's implementation class.
class OwnedObjectBase {
 public:
  virtual ~OwnedObjectBase() = default;
  IUnknown* owner() const { return m_Owner; }
  void setOwner(IUnknown* owner) { m_Owner = owner; }
  virtual ULONG ownRefCount() const = 0;

 protected:
  IUnknown* m_Owner = nullptr;  // not counted
};

// An owned instance of T (T derives from com::Object<...> and OwnedObjectBase).
template <class T>
class CComOwnedObject final : public T {
 public:
  CComOwnedObject() { trace::detail("CComOwnedObject<%s>(): %p", typeid(T).name(), static_cast<void*>(this)); }
  ~CComOwnedObject() override {
    trace::detail("~CComOwnedObject<%s>(): %p", typeid(T).name(), static_cast<void*>(this));
  }

  ULONG ownRefCount() const override { return this->m_dwRef; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return this->InternalQueryInterface(riid, ppv); }

  ULONG AddRef() override {
    if (this->m_Owner) this->m_Owner->AddRef();
    return ++this->m_dwRef;
  }

  ULONG Release() override {
    ULONG n = --this->m_dwRef;
    if (IUnknown* owner = this->m_Owner) {
      // The owner's release may destroy the whole tree, this object included.
      return owner->Release() == 0 ? 0 : n;
    }
    if (n == 0) {
      this->m_dwRef = 1;
      this->FinalRelease();
      delete this;
    }
    return n;
  }
};

// Builds an owned object with no owner, as a class object does: count 0 through its final
// construction, then the first query brings it to 1.
template <class T>
HRESULT createOwned(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* p = new (std::nothrow) CComOwnedObject<T>;
  if (!p) return E_OUTOFMEMORY;
  if (HRESULT hr = p->FinalConstruct(); FAILED(hr)) {
    delete p;
    return hr;
  }
  // A refused query must still release what final construction made.
  p->AddRef();
  HRESULT hr = p->QueryInterface(riid, ppv);
  p->Release();
  return hr;
}

// Builds an owned object for use inside the library, held by its implementation class.
template <class T>
com::ComPtr<T> makeOwned() {
  auto* p = new CComOwnedObject<T>;
  if (HRESULT hr = p->FinalConstruct(); FAILED(hr)) {
    delete p;
    throw com::ComError(hr, {});
  }
  return com::ComPtr<T>(p);
}

// An owner's directly owned child: created in the owner's final construction with count 1
// (the owner's holding reference) and the owner set without any AddRef.
template <class T>
com::ComPtr<T> createOwnedChild(IUnknown* owner, ULONG ownerCount) {
  auto* p = new CComOwnedObject<T>;
  if (HRESULT hr = p->FinalConstruct(); FAILED(hr)) {
    delete p;
    throw com::ComError(hr, {});
  }
  auto child = com::ComPtr<T>::attach(p);
  p->AddRef();
  SPECTREL_CHECK(p->ownRefCount() == 1);
  SPECTREL_CHECK(ownerCount == 0);
  p->setOwner(owner);
  return child;
}

// Runs an owner's final construction; when making a child fails, release undoes what was made
// and the failure's HRESULT is returned.
template <class Make, class Release>
HRESULT constructChildren(Make&& make, Release&& release) {
  try {
    make();
    return S_OK;
  } catch (const com::ComError& e) {
    release();
    return e.hr();
  } catch (const std::bad_alloc&) {
    release();
    return E_OUTOFMEMORY;
  }
}

// An owner's final release of a directly owned child.
template <class T>
void releaseOwnedChild(com::ComPtr<T>& child) {
  if (!child) return;
  SPECTREL_CHECK(child->ownRefCount() == 1);
  child->setOwner(nullptr);
  child.reset();
}

// The owned-object bookkeeping behind an interface pointer of this library, or null.
OwnedObjectBase* ownedObjectOf(IUnknown* p);

// Makes owner the child's owner, moving the child's outside references onto the owner.
void AcceptChild(IUnknown* owner, IUnknown* child, ULONG childRefCount);
// Gives the child back its independence, taking its outside references off the owner.
void DetachChild(IUnknown* owner, IUnknown* child, ULONG childRefCount);

// Holds a SAFEARRAY's data open while it is read or written; a failure is reported with its
// message, or as a bare E_INVALIDARG without one.
class ArrayAccess {
 public:
  ArrayAccess(SAFEARRAY* psa, const char* failure);
  ~ArrayAccess() { SafeArrayUnaccessData(psa_); }
  ArrayAccess(const ArrayAccess&) = delete;
  ArrayAccess& operator=(const ArrayAccess&) = delete;
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }

 private:
  SAFEARRAY* psa_;
  void* data_ = nullptr;
};

// The counts in a one-dimensional array of at least 2 shorts, longs, floats or doubles, also
// when passed by reference; reals are truncated toward zero. Any other array, and a real that
// is not a number or does not fit in 32 bits, is refused with E_INVALIDARG.
std::vector<LONG> UnloadSafeArrayLongsInVariant(const VARIANT& value);

// Replaces out with a new one-dimensional VT_I4 array, lower bound 0, holding the counts.
void StoreLongsInVariant(std::span<const LONG> counts, VARIANT* out);

}  // namespace spectrel
