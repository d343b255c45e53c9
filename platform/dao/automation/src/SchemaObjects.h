#pragma once
#include "FieldObject.h"
#include "dao/TableDef.h"

namespace daoauto {

// An index of a table definition.
class IndexObject : public Wraps<IndexObject, IndexImpl, ::Index, dao::Index> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_INDEX
};

using IndexesObject = ItemsObject<::Indexes, IndexesImpl, IndexObject>;

// A table definition, stored or still being put together.
class TableDefObject : public Wraps<TableDefObject, TableDefImpl, ::TableDef, dao::TableDef> {
 public:
  using Wraps::Wraps;
  TARNEX_DECL_TABLEDEF
};

using TableDefsObject = ItemsObject<::TableDefs, TableDefsImpl, TableDefObject>;

}  // namespace daoauto
