#pragma once
#include <memory>

#include "dao/Field.h"
#include "interfaces/DAO.h"

namespace dao::automation {

// A field of a table, an index or a recordset.
class FieldObject : public com::Object<FieldImpl<FieldObject>, com::SupportsErrorInfo<::Field>> {
 public:
  using Model = dao::Field;
  explicit FieldObject(std::shared_ptr<dao::Field> field) : field_(std::move(field)) {}
  const std::shared_ptr<dao::Field>& model() const { return field_; }

  TARNEX_DECL_FIELD

 private:
  std::shared_ptr<dao::Field> field_;
};

}  // namespace dao::automation
