#include "JetFunctions.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "JetText.h"

namespace dao {
namespace {

std::string_view textOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// Text of a value as Visual Basic writes it: 15 significant digits, no trailing zeros.
std::string displayText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", sqlite3_value_double(v));
    std::string s(buf);
    for (char& c : s)
      if (c == 'e') c = 'E';
    return s;
  }
  return std::string(textOf(v));
}

void resultText(sqlite3_context* ctx, const std::string& s) {
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void fail(sqlite3_context* ctx, long number) {
  std::string message = "jet:" + std::to_string(number) + ":";
  sqlite3_result_error(ctx, message.c_str(), -1);
}

// A number from a value that holds one, text included; false for other text.
bool numberOf(sqlite3_value* v, double& out) {
  switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER: out = static_cast<double>(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    default: return false;
  }
}

// A whole number in the range of a Long, rounded to even as Visual Basic rounds.
bool longOf(double x, long long& out) {
  double r = std::nearbyint(x);
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) return false;
  out = static_cast<long long>(r);
  return true;
}

int collate(void*, int n1, const void* s1, int n2, const void* s2) {
  return jettext::compare(std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)),
                          std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2)));
}

void deletePattern(void* p) { delete static_cast<jettext::LikePattern*>(p); }

// The pattern is read once per statement and kept with it.
void like(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  std::string shown;
  std::string_view text = sqlite3_value_type(a[0]) == SQLITE_FLOAT ? (shown = displayText(a[0])) : textOf(a[0]);
  if (auto* kept = static_cast<const jettext::LikePattern*>(sqlite3_get_auxdata(ctx, 1)))
    return sqlite3_result_int(ctx, kept->matches(text) ? 1 : 0);
  auto* pattern = new jettext::LikePattern(displayText(a[1]));
  sqlite3_result_int(ctx, pattern->matches(text) ? 1 : 0);
  sqlite3_set_auxdata(ctx, 1, pattern, deletePattern);
}

void concat(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  std::string s;
  for (int i = 0; i < argc; ++i)
    if (!isNull(a[i])) s += displayText(a[i]);
  resultText(ctx, s);
}

// A number that stays whole until a sum leaves the integers.
struct Number {
  bool whole = true;
  sqlite3_int64 integer = 0;
  double real = 0;

  double value() const { return whole ? static_cast<double>(integer) : real; }
  void add(const Number& x) {
    sqlite3_int64 sum;
    if (whole && x.whole && !__builtin_add_overflow(integer, x.integer, &sum)) {
      integer = sum;
      return;
    }
    real = value() + x.value();
    whole = false;
  }
};

bool numberOfText(std::string_view t, Number& n) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty() || t.find_first_of("xXiInN") != std::string_view::npos) return false;  // no hex, inf or nan
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n.integer);
  if (ec == std::errc() && end == t.data() + t.size()) return true;
  std::string copy(t);
  char* stop = nullptr;
  n.real = std::strtod(copy.c_str(), &stop);
  n.whole = false;
  return stop == copy.c_str() + copy.size();
}

bool numberOfValue(sqlite3_value* v, Number& n) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: n.integer = sqlite3_value_int64(v); return true;
    case SQLITE_FLOAT:
      n.whole = false;
      n.real = sqlite3_value_double(v);
      return true;
    case SQLITE_TEXT: return numberOfText(textOf(v), n);
    default: return false;
  }
}

// Jet's + over its operands left to right: Null wins, texts join, numbers add.
void add(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  for (int i = 0; i < argc; ++i)
    if (isNull(a[i])) return sqlite3_result_null(ctx);
  int i = 0;
  std::string text;
  while (i < argc && sqlite3_value_type(a[i]) == SQLITE_TEXT) text += textOf(a[i++]);
  if (i == argc) return resultText(ctx, text);
  Number sum;
  if (i > 0 && !numberOfText(text, sum)) return fail(ctx, 3464);
  if (i == 0 && !numberOfValue(a[i++], sum)) return fail(ctx, 3464);
  for (; i < argc; ++i) {
    Number term;
    if (!numberOfValue(a[i], term)) return fail(ctx, 3464);
    sum.add(term);
  }
  if (sum.whole) return sqlite3_result_int64(ctx, sum.integer);
  sqlite3_result_double(ctx, sum.real);
}

// Integer division and Mod work on Longs: operands rounded, a zero divisor refused and
// anything beyond a Long an overflow.
template <typename Operation>
void wholeDivision(sqlite3_context* ctx, sqlite3_value** a, Operation operation) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  double x, y;
  if (!numberOf(a[0], x) || !numberOf(a[1], y)) return fail(ctx, 3464);
  long long dividend, divisor;
  if (!longOf(x, dividend) || !longOf(y, divisor)) return fail(ctx, 6);
  if (divisor == 0) return fail(ctx, 11);
  long long result = operation(dividend, divisor);
  if (result > std::numeric_limits<std::int32_t>::max()) return fail(ctx, 6);
  sqlite3_result_int64(ctx, result);
}

void integerDivide(sqlite3_context* ctx, int, sqlite3_value** a) {
  wholeDivision(ctx, a, [](long long x, long long d) { return x / d; });
}

void modulo(sqlite3_context* ctx, int, sqlite3_value** a) {
  wholeDivision(ctx, a, [](long long x, long long d) { return x % d; });
}

void power(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  double x, y;
  if (!numberOf(a[0], x) || !numberOf(a[1], y)) return fail(ctx, 3464);
  double r = std::pow(x, y);
  if (std::isnan(r)) return fail(ctx, 5);
  if (std::isinf(r)) return fail(ctx, 6);
  sqlite3_result_double(ctx, r);
}

void upper(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  resultText(ctx, jettext::upper(displayText(a[0])));
}

void lower(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  resultText(ctx, jettext::lower(displayText(a[0])));
}

bool countOf(sqlite3_context* ctx, sqlite3_value* v, std::size_t& n) {
  double d;
  if (isNull(v) || !numberOf(v, d)) {
    fail(ctx, 94);
    return false;
  }
  long long r;
  if (!longOf(d, r)) {
    fail(ctx, 6);
    return false;
  }
  if (r < 0) {
    fail(ctx, 5);
    return false;
  }
  n = static_cast<std::size_t>(r);
  return true;
}

void left(sqlite3_context* ctx, int, sqlite3_value** a) {
  std::size_t n;
  if (!countOf(ctx, a[1], n)) return;
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  resultText(ctx, jettext::substring(displayText(a[0]), 0, n));
}

void right(sqlite3_context* ctx, int, sqlite3_value** a) {
  std::size_t n;
  if (!countOf(ctx, a[1], n)) return;
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  std::string s = displayText(a[0]);
  std::size_t len = jettext::length(s);
  resultText(ctx, n >= len ? s : jettext::substring(s, len - n, n));
}

void mid(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  std::size_t start, n = std::string::npos;
  if (!countOf(ctx, a[1], start)) return;
  if (start == 0) return fail(ctx, 5);
  if (argc == 3 && !countOf(ctx, a[2], n)) return;
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  resultText(ctx, jettext::substring(displayText(a[0]), start - 1, n));
}

void toBoolean(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0])) return sqlite3_result_int(ctx, 0);
  double d;
  if (numberOf(a[0], d)) return sqlite3_result_int(ctx, d != 0 ? -1 : 0);
  std::string_view t = textOf(a[0]);
  for (const char* yes : {"True", "Yes", "On"})
    if (jettext::equal(t, yes)) return sqlite3_result_int(ctx, -1);
  for (const char* no : {"False", "No", "Off"})
    if (jettext::equal(t, no)) return sqlite3_result_int(ctx, 0);
  fail(ctx, 3464);
}

// First and Last keep the value of the first or last row of a group.
struct Kept {
  sqlite3_value* value;
  bool set;
};

void keep(sqlite3_context* ctx, sqlite3_value* v, bool replace) {
  auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
  if (!k) return sqlite3_result_error_nomem(ctx);
  if (k->set && !replace) return;
  if (k->set) sqlite3_value_free(k->value);
  k->value = sqlite3_value_dup(v);
  k->set = true;
}

void firstStep(sqlite3_context* ctx, int, sqlite3_value** a) { keep(ctx, a[0], false); }
void lastStep(sqlite3_context* ctx, int, sqlite3_value** a) { keep(ctx, a[0], true); }

void keptFinal(sqlite3_context* ctx) {
  auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
  if (!k || !k->set) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, k->value);
  sqlite3_value_free(k->value);
}

}  // namespace

void registerJetFunctions(sqlite3* db) {
  constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_collation(db, "JETTEXT", SQLITE_UTF8, nullptr, collate);
  struct Scalar {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  static constexpr Scalar scalars[] = {
      {"jet_like", 2, like},      {"jet_concat", -1, concat}, {"jet_add", -1, add},    {"jet_idiv", 2, integerDivide},
      {"jet_mod", 2, modulo},     {"jet_pow", 2, power},      {"jet_ucase", 1, upper}, {"jet_lcase", 1, lower},
      {"jet_left", 2, left},      {"jet_right", 2, right},    {"jet_mid", 2, mid},     {"jet_mid", 3, mid},
      {"jet_bool", 1, toBoolean},
  };
  for (const Scalar& s : scalars) sqlite3_create_function(db, s.name, s.args, flags, nullptr, s.fn, nullptr, nullptr);
  sqlite3_create_function(db, "jet_first", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, keptFinal);
  sqlite3_create_function(db, "jet_last", 1, SQLITE_UTF8, nullptr, nullptr, lastStep, keptFinal);
}

}  // namespace dao
