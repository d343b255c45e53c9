#pragma once
// A field of a row as text; Null and Empty read as "".
#include <string>

#include "dao/Recordset.h"

namespace vornrun {

inline std::string fieldText(dao::Recordset& rs, const std::string& field) {
  const auto value = rs[field].Value();
  return value.isNull() || value.isEmpty() ? std::string() : value.toString();
}

}  // namespace vornrun
