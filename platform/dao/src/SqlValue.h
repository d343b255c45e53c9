/*
 * Holds a single database value in two forms: SqlValue owns its text or bytes, SqlView only points
 * at them. view() goes from the first to the second without copying, and value() goes back by
 * making a copy. Code that passes values on quickly uses views and calls value() when the result
 * must outlive its source.
 */
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace dao {

class SqlView;

// One value as SQLite stores it: Null, integer, real, text (UTF-8) or bytes.
class SqlValue {
 public:
  // A type of its own keeps bytes apart from text in the variant, so a text and a blob of the same
  // bytes are not equal.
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

  // These numbers are the positions in Data below; reordering its alternatives would break these
  // tests, the getters and view().
  bool isNull() const { return data_.index() == 0; }
  bool isInteger() const { return data_.index() == 1; }
  bool isReal() const { return data_.index() == 2; }
  bool isText() const { return data_.index() == 3; }
  bool isBlob() const { return data_.index() == 4; }

  // Asking for another kind than the one held throws std::bad_variant_access.
  std::int64_t asInteger() const { return std::get<1>(data_); }
  double asReal() const { return std::get<2>(data_); }
  const std::string& asText() const { return std::get<3>(data_); }
  const std::string& asBlob() const { return std::get<4>(data_).bytes; }
  // Only for an integer or a real; Null, text and bytes throw through asReal. Integers beyond 2^53
  // may be rounded: 9007199254740993 becomes 9007199254740992.
  double asNumber() const { return isInteger() ? static_cast<double>(asInteger()) : asReal(); }

  // Defined at the end, where SqlView is complete. The view must not outlive this value or a
  // change to it.
  SqlView view() const;

  // The kind counts too: integer 1 and real 1.0 differ. Two Nulls are equal, unlike in SQL.
  friend bool operator==(const SqlValue&, const SqlValue&) = default;

 private:
  using Data = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
  explicit SqlValue(Data d) : data_(std::move(d)) {}
  Data data_;
};

// A value without its own copy of text or bytes: valid as long as what it looks at.
class SqlView {
 public:
  enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };

  SqlView() = default;
  static SqlView integer(std::int64_t v) { return SqlView(Kind::Integer, v, 0, {}); }
  static SqlView real(double v) { return SqlView(Kind::Real, 0, v, {}); }
  static SqlView text(std::string_view v) { return SqlView(Kind::Text, 0, 0, v); }
  static SqlView blob(std::string_view bytes) { return SqlView(Kind::Blob, 0, 0, bytes); }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isInteger() const { return kind_ == Kind::Integer; }
  bool isReal() const { return kind_ == Kind::Real; }
  bool isText() const { return kind_ == Kind::Text; }
  bool isBlob() const { return kind_ == Kind::Blob; }

  // Unlike those of SqlValue, these getters check nothing: for another kind they return zero or an
  // empty view.
  std::int64_t asInteger() const { return integer_; }
  double asReal() const { return real_; }
  // Text and bytes share one member, so asText also reads a blob, which RowStore relies on.
  std::string_view asText() const { return bytes_; }
  std::string_view asBlob() const { return bytes_; }
  double asNumber() const { return isInteger() ? static_cast<double>(integer_) : real_; }

  SqlValue value() const {
    switch (kind_) {
      case Kind::Integer: return SqlValue::integer(integer_);
      case Kind::Real: return SqlValue::real(real_);
      case Kind::Text: return SqlValue::text(std::string(bytes_));
      case Kind::Blob: return SqlValue::blob(std::string(bytes_));
      default: return SqlValue::null();
    }
  }

 private:
  SqlView(Kind kind, std::int64_t integer, double real, std::string_view bytes)
      : kind_(kind), integer_(integer), real_(real), bytes_(bytes) {}

  Kind kind_ = Kind::Null;
  std::int64_t integer_ = 0;
  double real_ = 0;
  std::string_view bytes_;
};

inline SqlView SqlValue::view() const {
  switch (data_.index()) {
    case 1: return SqlView::integer(asInteger());
    case 2: return SqlView::real(asReal());
    case 3: return SqlView::text(asText());
    case 4: return SqlView::blob(asBlob());
    default: return SqlView();
  }
}

}  // namespace dao
