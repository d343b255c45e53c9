#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "com/Variant.h"
#include "dao/Constants.h"

namespace dao {

// A named value of a database object, such as "CorvaneDataVersion" on a database or
// "Description" on a field. Once appended, a change of its value is stored at once.
class Property {
 public:
  Property(std::string name = {}, DataTypeEnum type = dbText, com::Variant value = {});

  const std::string& Name() const { return name_; }
  void Name(std::string_view name);
  DataTypeEnum Type() const { return type_; }
  void Type(DataTypeEnum type);
  const com::Variant& Value() const { return value_; }
  void Value(const com::Variant& value);

  // For the owning object: where a changed value is stored.
  void setStore(std::function<void(const Property&)> store) { store_ = std::move(store); }
  bool isStored() const { return store_ != nullptr; }

 private:
  std::string name_;
  DataTypeEnum type_;
  com::Variant value_;
  std::function<void(const Property&)> store_;
};

}  // namespace dao
