#pragma once
// TObjRefStorage: the objects of the browser's tree under ids that are their positions, 1
// for the first.
#include "com/Com.h"
#include "vb/Collection.h"

namespace serialize {

class TObjRefStorage {
 public:
  // Appends the object; its id, the new count.
  long Add(com::ComPtr<IDispatch> object);
  // Error 6666 "Invalid index" above the count; an id below 1 fails as the list fails.
  com::ComPtr<IDispatch> Fetch(long id) const;
  // Empties the list: ids start again at 1.
  void Clear() { objects_ = {}; }
  long Count() const { return objects_.Count(); }
  // The id of the first entry that is this same object, or 0.
  long FetchId(IUnknown* object) const;

 private:
  vb::Collection<com::ComPtr<IDispatch>> objects_;
};

}  // namespace serialize
