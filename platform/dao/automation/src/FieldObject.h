#pragma once
#include "Items.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "interfaces/DAO.h"

namespace daoauto {

// A field of a table, an index or a recordset.
class FieldObject : public Wraps<FieldObject, FieldImpl, ::Field, dao::Field> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_FIELD
};

// A parameter of a query definition.
class ParameterObject : public Wraps<ParameterObject, ParameterImpl, ::Parameter, dao::Parameter> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_PARAMETER
};

using FieldsObject = ItemsObject<::Fields, FieldsImpl, FieldObject>;
using ParametersObject = ItemsObject<::Parameters, ParametersImpl, ParameterObject>;

}  // namespace daoauto
