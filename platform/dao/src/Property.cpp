/*
 * Holds a property's name, type and value, and passes value changes to a store callback when one
 * is set. Once it is set, name and type are fixed.
 */
#include "dao/Property.h"

#include "JetText.h"
#include "dao/Collection.h"
#include "dao/JetError.h"

namespace dao {

bool sameName(std::string_view a, std::string_view b) { return jettext::equal(a, b); }
std::string nameKey(std::string_view name) { return jettext::fold(name); }

Property::Property(std::string name, DataTypeEnum type, com::Variant value)
    : name_(std::move(name)), type_(type), value_(std::move(value)) {}

void Property::Name(std::string_view name) {
  if (store_) throwJetError(jetInvalidOperation);
  name_ = std::string(name);
}

void Property::Type(DataTypeEnum type) {
  if (store_) throwJetError(jetInvalidOperation);
  type_ = type;
}

void Property::Value(const com::Variant& value) {
  // The store reads the new value from this object, so it is assigned first and put back if the
  // store throws.
  com::Variant previous = value_;
  value_ = value;
  if (!store_) return;
  try {
    store_(*this);
  } catch (...) {
    value_ = previous;
    throw;
  }
}

}  // namespace dao
