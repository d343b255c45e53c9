/*
 * Creates a query from SQL text and fills its parameters by position, from 0, keeping the values
 * out of the text.
 */
#include "vorncore/BoundQuery.h"

#include "dao/Parameter.h"

namespace vorncore {

std::shared_ptr<dao::QueryDef> boundQuery(dao::Database& db, const std::string& sql,
                                          std::initializer_list<com::Variant> values) {
  auto query = db.CreateQueryDef("", sql);
  long index = 0;
  for (const auto& value : values) query->Parameters(index++)->Value(value);
  return query;
}

}  // namespace vorncore
