#pragma once
// Members of an object kept in fields of a row, and the packing of the arrays among them.
#include <optional>
#include <span>
#include <vector>

#include "com/Variant.h"
#include "dao/Recordset.h"
#include "interfaces/Spectrel.h"

namespace serialize {

// Packs and unpacks counts through one data-reduction engine, made on first use.
class Packer {
 public:
  // The values are the engine's to read; taken, since it may change them.
  com::Variant pack(com::Variant values);
  com::Variant unpack(const com::Variant& packed);

 private:
  IDataReductionEngine& engine();
  com::ComPtr<IDataReductionEngine> engine_;
};

// The type of a column stored as a packed array of 32-bit counts.
constexpr VARTYPE packedCounts = VT_ARRAY | VT_I4;

// A field that holds one member of an object. Read with its fallback for a Null (without
// one a Null fails the load; an Empty one leaves the member as it is) and converted to
// `type`; VT_EMPTY keeps the value as stored.
struct Column {
  const char* field;
  const char* member;
  VARTYPE type;
  std::optional<com::Variant> fallback;
};

// The value, or the engine's "invalid use of Null" for a Null.
com::Variant required(const com::Variant& value);

// Each column's field into its member of the target, in table order.
void ReadColumns(dao::Recordset& rs, IDispatch* target, std::span<const Column> table, Packer& packer);

// Each column's member of the source into its field, in table order; packed columns packed.
// Members are read by the DISPIDs given for them in table order, else (or for DISPID_UNKNOWN)
// by name.
void WriteColumns(dao::Recordset& rs, IDispatch* source, std::span<const Column> table, Packer& packer,
                  std::span<const DISPID> ids = {});

// The DISPIDs that the dual interface I declares for the columns' members, in table order.
template <class I>
std::vector<DISPID> DeclaredIds(std::span<const Column> table) {
  std::vector<DISPID> ids;
  for (const auto& c : table) ids.push_back(com::declaredId<I>(c.member));
  return ids;
}

// WriteColumns for the many objects of interface I a save reads: a source with I is read through
// it by the DISPIDs it declares, found once per table; a source without I by member names.
template <class I, const auto& Table>
void WriteMembers(dao::Recordset& rs, IDispatch* source, Packer& packer) {
  static const std::vector<DISPID> ids = DeclaredIds<I>(Table);
  com::ComPtr<I> typed;
  if (source && SUCCEEDED(source->QueryInterface(I::iid, typed.outVoid())))
    WriteColumns(rs, typed.get(), Table, packer, ids);
  else
    WriteColumns(rs, source, Table, packer);
}

// Stores the record being added and returns the counter it was given; the new record becomes
// the current one. A counter read before Update would be taken by a statement of its own.
LONG UpdateNew(dao::Recordset& rs, const char* counter);

// A new object of the class with the members of the table read from the current row.
template <class Interface>
com::ComPtr<Interface> ReadNew(const char* progId, dao::Recordset& rs, std::span<const Column> table, Packer& packer) {
  auto object = com::createObject<Interface>(progId);
  ReadColumns(rs, object.get(), table, packer);
  return object;
}

}  // namespace serialize
