#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace dao {

// One value as SQLite stores it: Null, integer, real, text (UTF-8) or bytes.
class SqlValue {
 public:
  struct Blob {
    std::string bytes;
    friend bool operator==(const Blob&, const Blob&) = default;
  };

  SqlValue() = default;
  static SqlValue null() { return SqlValue(); }
  static SqlValue integer(std::int64_t v) { return SqlValue(Data(v)); }
  static SqlValue real(double v) { return SqlValue(Data(v)); }
  static SqlValue text(std::string v) { return SqlValue(Data(std::move(v))); }
  static SqlValue blob(std::string bytes) { return SqlValue(Data(Blob{std::move(bytes)})); }

  bool isNull() const { return data_.index() == 0; }
  bool isInteger() const { return data_.index() == 1; }
  bool isReal() const { return data_.index() == 2; }
  bool isText() const { return data_.index() == 3; }
  bool isBlob() const { return data_.index() == 4; }

  std::int64_t asInteger() const { return std::get<1>(data_); }
  double asReal() const { return std::get<2>(data_); }
  const std::string& asText() const { return std::get<3>(data_); }
  const std::string& asBlob() const { return std::get<4>(data_).bytes; }
  double asNumber() const { return isInteger() ? static_cast<double>(asInteger()) : asReal(); }

  friend bool operator==(const SqlValue&, const SqlValue&) = default;

 private:
  using Data = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
  explicit SqlValue(Data d) : data_(std::move(d)) {}
  Data data_;
};

}  // namespace dao
