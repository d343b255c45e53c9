#pragma once
#include "FieldObject.h"
#include "dao/QueryDef.h"

namespace daoauto {

// A stored or temporary query. Its default member is Parameters(Index): `qd("Name") = value`.
class QueryDefObject : public Wraps<QueryDefObject, QueryDefImpl, ::QueryDef, dao::QueryDef> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_QUERYDEF

 private:
  com::ComPtr<ParametersObject> allParameters();
};

using QueryDefsObject = ItemsObject<::QueryDefs, QueryDefsImpl, QueryDefObject>;

}  // namespace daoauto
