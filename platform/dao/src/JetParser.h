#pragma once
#include <string_view>

#include "JetAst.h"

namespace dao {

// Parses one Jet SQL statement (with an optional PARAMETERS clause); throws the
// engine's syntax error.
ast::Statement parseStatement(std::string_view sql);

// Parses a Jet expression alone, as in FindFirst criteria or a field's DefaultValue.
ast::ExprPtr parseExpression(std::string_view text);

// The data type of a PARAMETERS declaration word (Text, Long, Double, ...).
bool parameterType(std::string_view word, DataTypeEnum& type);

}  // namespace dao
