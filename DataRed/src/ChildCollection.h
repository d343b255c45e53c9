#pragma once
// The shared behaviour of the library's collections of owned members.
#include <cstdio>
#include <string>
#include <vector>

#include "OwnedObject.h"

namespace spectrel {

// The kinds named in the refusal of a member that already has an owner.
struct CollectionKinds {
  const char* member;
  const char* owner;
};

template <class I>
class ChildCollection {
 public:
  const std::vector<com::ComPtr<I>>& items() const { return items_; }
  LONG count() const { return static_cast<LONG>(items_.size()); }

  // The member at a 1-based position (1 or less: the first), or null past the end.
  I* at(LONG position) const {
    if (items_.empty()) return nullptr;
    if (position < 1) position = 1;
    return position > count() ? nullptr : items_[static_cast<std::size_t>(position - 1)].get();
  }

  bool contains(I* member) const {
    for (const auto& m : items_)
      if (m.get() == member) return true;
    return false;
  }

  // Appends a member and makes owner its owner; throws the refusals of the conventions.
  void add(I* member, IUnknown* owner, CollectionKinds kinds) {
    if (!member) com::fail(E_POINTER);
    OwnedObjectBase* owned = ownedObjectOf(member);
    if (!owned) com::fail(E_INVALIDARG);
    if (owned->owner())
      throw SpectrelError(format("You cannot add a %s with a parent to a %s's collection of %ss.", kinds.member,
                                 kinds.owner, kinds.member));
    if (contains(member)) throw SpectrelError(format("%s already belongs to the collection", kinds.member));
    items_.emplace_back(member);
    try {
      AcceptChild(owner, member, owned->ownRefCount());
    } catch (const SpectrelError&) {
      items_.pop_back();
      com::fail(E_FAIL);
    }
  }

  // Takes a member out and gives it back its independence.
  void remove(I* member, IUnknown* owner) {
    if (!member) com::fail(E_POINTER);
    if (!contains(member)) throw SpectrelError("Removal from Collection: object does not belong to this collection");
    com::ComPtr<I> keep(member);  // the caller's reference may be the only other one
    std::erase_if(items_, [&](const com::ComPtr<I>& m) { return m.get() == member; });
    OwnedObjectBase* owned = ownedObjectOf(member);
    SPECTREL_CHECK(owned != nullptr);
    if (owned) DetachChild(owner, member, owned->ownRefCount());
  }

  // An enumerator over a snapshot of the members.
  com::ComPtr<IUnknown> newEnum() const {
    std::vector<com::Variant> snapshot;
    for (const auto& m : items_) snapshot.emplace_back(static_cast<IDispatch*>(m.get()));
    com::ComPtr<IUnknown> enumerator;
    if (HRESULT hr = com::createSnapshotEnum(std::move(snapshot), enumerator.out()); FAILED(hr)) com::fail(hr);
    return enumerator;
  }

  // The collection's final release: every member must be held by the collection alone.
  void releaseAll() {
    for (const auto& m : items_) {
      OwnedObjectBase* owned = ownedObjectOf(m.get());
      SPECTREL_CHECK(owned && owned->ownRefCount() == 1);
      if (owned) owned->setOwner(nullptr);
    }
    items_.clear();
  }

  std::vector<com::ComPtr<I>>& mutableItems() { return items_; }

 private:
  template <class... A>
  static std::string format(const char* pattern, A... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
  }

  std::vector<com::ComPtr<I>> items_;
};

}  // namespace spectrel
