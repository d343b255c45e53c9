#pragma once
// A statement on a database whose values reach it only as parameters, bound in order.
#include <initializer_list>
#include <memory>
#include <string>

#include "com/Variant.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"

namespace vorncore {

// `sql` declares its parameters ("PARAMETERS p1 Text, p2 Long; SELECT ..."); `values` fill them.
std::shared_ptr<dao::QueryDef> boundQuery(dao::Database& db, const std::string& sql,
                                          std::initializer_list<com::Variant> values);

}  // namespace vorncore
