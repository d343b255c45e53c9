#pragma once
// The Xsecta component server and its error convention: failures reach the caller as error
// information with the ProgID of the object's class as source.
#include <cstdint>
#include <new>
#include <string_view>

#include "com/ComError.h"
#include "com/Module.h"
#include "interfaces/Xsecta.h"

namespace xsecta {

com::ServerModule& serverModule();

using com::ReportsAs;

// The address that the objects' trace lines show.
inline unsigned traceAddress(const void* object) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(object));
}

// A new object of this library; a failure to make it is reported with `failure` as its text.
template <class T>
com::ComPtr<T> makeObject(const char* failure) {
  try {
    return com::make<T>();
  } catch (const com::ComError& e) { throw com::ComError(e.hr(), failure); } catch (const std::bad_alloc&) {
    throw com::ComError(E_OUTOFMEMORY, failure);
  }
}

inline constexpr char kLookupProgId[] = "Xsecta.Lookup";
inline constexpr char kEntryProgId[] = "Xsecta.ScofieldEntry";
inline constexpr char kRangeProgId[] = "Xsecta.ScofieldEntryRange";

}  // namespace xsecta
