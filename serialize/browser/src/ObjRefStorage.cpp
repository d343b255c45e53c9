/*
 * Numbers objects by their place in a list, so that a tree node can carry a plain id.
 */
#include "ObjRefStorage.h"

namespace serialize {

long TObjRefStorage::Add(com::ComPtr<IDispatch> object) {
  objects_.Add(std::move(object));
  return objects_.Count();
}

com::ComPtr<IDispatch> TObjRefStorage::Fetch(long id) const {
  if (id > objects_.Count()) throw com::vbError(6666, "ObjRefStorage", "Invalid index");
  return objects_.Item(id);
}

long TObjRefStorage::FetchId(IUnknown* object) const {
  // Compares by COM identity, so different interface pointers to one object match.
  for (long id = 1; id <= objects_.Count(); ++id)
    if (com::isSameObject(objects_.Item(id).get(), object)) return id;
  return 0;
}

}  // namespace serialize
