#pragma once
#include <memory>
#include <string>

#include "dao/Collection.h"
#include "dao/Field.h"

namespace dao {

inline constexpr long dbDescending = 1;

// An index of a table: its fields in order, primary, unique, required.
class Index {
 public:
  explicit Index(std::string name = {}) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  void Name(std::string_view name);
  bool Primary() const { return primary_; }
  void Primary(bool primary);
  bool Unique() const { return unique_ || primary_; }
  void Unique(bool unique);
  bool Required() const { return required_ || primary_; }
  void Required(bool required);
  bool IgnoreNulls() const { return ignoreNulls_; }
  void IgnoreNulls(bool ignore);
  bool Foreign() const { return false; }

  // Fields by name; a field's Attributes dbDescending sorts it downwards.
  Collection<Field>& Fields() { return fields_; }
  std::shared_ptr<Field> CreateField(std::string name = {}) { return std::make_shared<Field>(std::move(name)); }

  // Set by the table once the index is stored; a stored index can no longer change.
  void markStored() { stored_ = true; }

 private:
  void requireUnstored() const;

  std::string name_;
  bool primary_ = false;
  bool unique_ = false;
  bool required_ = false;
  bool ignoreNulls_ = false;
  bool stored_ = false;
  Collection<Field> fields_;
};

}  // namespace dao
