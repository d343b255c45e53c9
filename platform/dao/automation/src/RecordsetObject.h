#pragma once
#include "FieldObject.h"
#include "dao/Recordset.h"

namespace daoauto {

// The rows of a table, a query or a statement. Its default member is Fields(Index):
// `rs("Name")` is the field, `rs("Name") = value` sets its value.
class RecordsetObject : public Wraps<RecordsetObject, RecordsetImpl, ::Recordset, dao::Recordset> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_RECORDSET

 private:
  com::ComPtr<FieldsObject> allFields();
};

}  // namespace daoauto
