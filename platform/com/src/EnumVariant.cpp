/*
 * Builds IEnumVARIANT objects over a list of Variants, which is either a fixed list or a source
 * that is asked again on each access. Both creators put their items behind one abstract interface
 * and hand it to create, which starts the enumerator at position 0. The enumerator keeps a shared
 * pointer and a position, so a clone walks the same items independently from where its original
 * stood.
 */
#include "com/EnumVariant.h"

namespace com {
namespace {

// The items an enumerator walks: a snapshot or a live view.
class Items {
 public:
  virtual ~Items() = default;
  virtual ULONG count() const = 0;
  virtual Variant at(ULONG index) const = 0;
};

class Snapshot : public Items {
 public:
  // A living snapshot holds one module lock, so canUnloadNow answers S_FALSE until the last
  // enumerator sharing it is gone.
  explicit Snapshot(std::vector<Variant> items) : items_(std::move(items)) { Module::lock(); }
  ~Snapshot() override { Module::unlock(); }
  ULONG count() const override { return static_cast<ULONG>(items_.size()); }
  Variant at(ULONG index) const override { return items_[index]; }

 private:
  std::vector<Variant> items_;
};

class Live : public Items {
 public:
  explicit Live(LiveItems source) : source_(std::move(source)) {}
  ULONG count() const override { return source_.count(); }
  Variant at(ULONG index) const override { return source_.at(index); }

 private:
  LiveItems source_;
};

class Enumerator : public Object<IEnumVARIANT> {
 public:
  Enumerator(std::shared_ptr<const Items> items, ULONG position) : items_(std::move(items)), position_(position) {}

  HRESULT Next(ULONG celt, VARIANT* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    // The count is read again on each pass because a live source may change while items are handed
    // out.
    while (n < celt && position_ < items_->count()) {
      VariantInit(&out[n]);
      Variant item = items_->at(position_++);
      // Detach moves ownership to the caller, who must clear the n filled slots; slots past n stay
      // untouched.
      out[n++] = item.Detach();
    }
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    ULONG total = items_->count();
    // With position 2 of 5 and celt 4, remaining is 3, so the position moves to 5 and S_FALSE
    // comes back. A live source that shrank below the position gives 0 instead of a wrapped
    // difference.
    ULONG remaining = position_ < total ? total - position_ : 0;
    ULONG skipped = std::min(celt, remaining);
    position_ += skipped;
    return skipped == celt ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** pp) override {
    return createInstance<Enumerator>(IEnumVARIANT::iid, reinterpret_cast<void**>(pp), items_, position_);
  }

 private:
  std::shared_ptr<const Items> items_;
  ULONG position_;
};

HRESULT create(std::shared_ptr<const Items> items, IUnknown** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  return createInstance<Enumerator>(IUnknown::iid, reinterpret_cast<void**>(ppEnum), std::move(items), 0u);
}

}  // namespace

HRESULT createSnapshotEnum(std::vector<Variant> items, IUnknown** ppEnum) {
  if (!ppEnum) return E_POINTER;
  std::shared_ptr<const Items> snapshot;
  try {
    snapshot = std::make_shared<Snapshot>(std::move(items));
  } catch (const std::bad_alloc&) {
    *ppEnum = nullptr;
    return E_OUTOFMEMORY;
  }
  return create(std::move(snapshot), ppEnum);
}

HRESULT createLiveEnum(LiveItems source, IUnknown** ppEnum) {
  return create(std::make_shared<Live>(std::move(source)), ppEnum);
}

}  // namespace com
