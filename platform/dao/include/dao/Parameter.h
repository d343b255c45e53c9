#pragma once
#include <string>

#include "com/Variant.h"
#include "dao/Constants.h"

namespace dao {

// A parameter of a query, declared in its PARAMETERS clause or named in brackets.
class Parameter {
 public:
  Parameter(std::string name, DataTypeEnum type) : name_(std::move(name)), type_(type) {}

  const std::string& Name() const { return name_; }
  DataTypeEnum Type() const { return type_; }
  const com::Variant& Value() const { return value_; }
  void Value(const com::Variant& value) { value_ = value; }
  Parameter& operator=(const com::Variant& value) {
    value_ = value;
    return *this;
  }
  bool isSet() const { return !value_.isEmpty(); }

 private:
  std::string name_;
  DataTypeEnum type_;
  com::Variant value_;
};

}  // namespace dao
