/*
 * Sets the name, tables and attributes of a relation; each setter calls requireUnstored first, so
 * once stored_ is set a change throws and the old value stays.
 */
#include "dao/Relation.h"

namespace dao {

void Relation::requireUnstored() const {
  if (stored_) throwJetError(jetInvalidOperation);
}

void Relation::Name(std::string_view name) {
  requireUnstored();
  name_ = std::string(name);
}

void Relation::Table(std::string_view table) {
  requireUnstored();
  table_ = std::string(table);
}

void Relation::ForeignTable(std::string_view table) {
  requireUnstored();
  foreignTable_ = std::string(table);
}

void Relation::Attributes(long attributes) {
  requireUnstored();
  attributes_ = attributes;
}

}  // namespace dao
