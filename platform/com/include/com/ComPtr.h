#pragma once
#include <utility>

#include "com/Unknown.h"

namespace com {

// Holds one counted reference to an interface.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.get())) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Takes over a reference the caller already owns.
  static ComPtr attach(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  operator T*() const { return p_; }

  // Releases what is held and hands out the slot for an out parameter.
  T** out() {
    reset();
    return &p_;
  }
  void** outVoid() { return reinterpret_cast<void**>(out()); }

  // Hands a new reference to an out parameter.
  HRESULT copyTo(T** pp) const {
    if (!pp) return E_POINTER;
    *pp = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

  template <class Q>
  ComPtr<Q> query() const {
    ComPtr<Q> q;
    if (p_) p_->QueryInterface(Q::iid, q.outVoid());
    return q;
  }

  template <class U>
  bool operator==(const ComPtr<U>& other) const {
    return static_cast<const void*>(p_) == static_cast<const void*>(other.get());
  }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Two interface pointers name one object when their IUnknowns are the same.
bool isSameObject(IUnknown* a, IUnknown* b);

}  // namespace com
