/*
 * Lets an index be defined only until it is stored: each setter here first calls
 * requireUnstored(), which throws once stored_ is set and so leaves the old value.
 */
#include "dao/Index.h"

namespace dao {

void Index::requireUnstored() const {
  if (stored_) throwJetError(jetInvalidOperation);
}

void Index::Name(std::string_view name) {
  requireUnstored();
  name_ = std::string(name);
}

void Index::Primary(bool primary) {
  requireUnstored();
  primary_ = primary;
}

void Index::Unique(bool unique) {
  requireUnstored();
  unique_ = unique;
}

void Index::Required(bool required) {
  requireUnstored();
  required_ = required;
}

void Index::IgnoreNulls(bool ignore) {
  requireUnstored();
  ignoreNulls_ = ignore;
}

}  // namespace dao
