/*
 * Moves values between a recordset's fields and an object's members as a table of columns directs,
 * converting or packing them on the way. Reading applies the fallback first and the conversion
 * second; writing takes members by DISPID or by name. Neither direction starts or stores a record,
 * so the caller does the AddNew and Update.
 */
#include "FieldTable.h"

#include <utility>

#include "dao/JetError.h"

namespace serialize {

using com::Variant;

IDataReductionEngine& Packer::engine() {
  if (!engine_) engine_ = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  return *engine_;
}

Variant Packer::pack(Variant values) {
  com::Bstr packed;
  COM_CHECK(engine().ArrayToDAO(&values, packed.out()));
  return Variant(packed);
}

Variant Packer::unpack(const Variant& packed) {
  // A Null is refused here, before the engine sees it.
  com::Bstr bytes(required(packed).changedTo(VT_BSTR).bstrVal);
  SAFEARRAY* values = nullptr;
  COM_CHECK(engine().DAOToArray(bytes.get(), VT_I4, &values));
  return Variant::fromArray(values);
}

LONG UpdateNew(dao::Recordset& rs, const char* counter) {
  rs.Update();
  // After Update, DAO does not stand on the added record; without this move the counter would be
  // read from another row.
  rs.SetBookmark(rs.LastModified());
  return rs.Fields(counter)->Value().toLong();
}

Variant required(const Variant& value) {
  if (value.isNull()) dao::throwJetError(dao::jetInvalidUseOfNull);
  return value;
}

void ReadColumns(dao::Recordset& rs, IDispatch* target, std::span<const Column> table, Packer& packer) {
  for (const auto& c : table) {
    Variant value = rs.Fields(c.field)->Value();
    if (value.isNull() && c.fallback) {
      // An Empty fallback means skip: the member keeps what the new object gave it.
      if (c.fallback->isEmpty()) continue;
      value = *c.fallback;
    }
    if (c.type == packedCounts)
      value = packer.unpack(value);
    else if (c.type != VT_EMPTY)
      value = required(value).changedTo(c.type);
    com::putProperty(target, c.member, value);
  }
}

void WriteColumns(dao::Recordset& rs, IDispatch* source, std::span<const Column> table, Packer& packer,
                  std::span<const DISPID> ids) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Column& c = table[i];
    // An id list shorter than the table is allowed; the columns beyond it are read by name.
    DISPID id = i < ids.size() ? ids[i] : DISPID_UNKNOWN;
    Variant value =
        id == DISPID_UNKNOWN ? com::getProperty(source, c.member) : com::invokeById(source, id, DISPATCH_PROPERTYGET);
    rs.Fields(c.field)->Value(c.type == packedCounts ? packer.pack(std::move(value)) : value);
  }
}

}  // namespace serialize
