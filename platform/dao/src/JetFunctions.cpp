#include "JetFunctions.h"

#include <sqlite3.h>

#include <cmath>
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
    case SQLITE_INTEGER:
      out = static_cast<double>(sqlite3_value_int64(v));
      return true;
    case SQLITE_FLOAT:
      out = sqlite3_value_double(v);
      return true;
    default:
      return false;
  }
}

long long roundEven(double x) { return static_cast<long long>(std::nearbyint(x)); }

int collate(void*, int n1, const void* s1, int n2, const void* s2) {
  return jettext::compare(std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)),
                          std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2)));
}

void like(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, jettext::like(displayText(a[0]), displayText(a[1])) ? 1 : 0);
}

void concat(sqlite3_context* ctx, int, sqlite3_value** a) {
  std::string s;
  for (int i = 0; i < 2; ++i)
    if (!isNull(a[i])) s += displayText(a[i]);
  resultText(ctx, s);
}

void add(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(a[0]) == SQLITE_TEXT && sqlite3_value_type(a[1]) == SQLITE_TEXT)
    return resultText(ctx, std::string(textOf(a[0])) + std::string(textOf(a[1])));
  int t0 = sqlite3_value_numeric_type(a[0]), t1 = sqlite3_value_numeric_type(a[1]);
  if (t0 == SQLITE_INTEGER && t1 == SQLITE_INTEGER) {
    sqlite3_int64 r;
    if (!__builtin_add_overflow(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), &r))
      return sqlite3_result_int64(ctx, r);
  }
  double x, y;
  if (!numberOf(a[0], x) || !numberOf(a[1], y)) return fail(ctx, 3464);
  sqlite3_result_double(ctx, x + y);
}

// Integer division and Mod: both operands rounded to whole numbers, a zero divisor refused.
template <typename Operation>
void wholeDivision(sqlite3_context* ctx, sqlite3_value** a, Operation operation) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  double x, y;
  if (!numberOf(a[0], x) || !numberOf(a[1], y)) return fail(ctx, 3464);
  long long d = roundEven(y);
  if (d == 0) return fail(ctx, 11);
  sqlite3_result_int64(ctx, operation(roundEven(x), d));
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
  sqlite3_result_double(ctx, std::pow(x, y));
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
  long long r = roundEven(d);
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
      {"jet_like", 2, like},          {"jet_concat", 2, concat}, {"jet_add", 2, add},   {"jet_idiv", 2, integerDivide},
      {"jet_mod", 2, modulo},         {"jet_pow", 2, power},     {"jet_ucase", 1, upper}, {"jet_lcase", 1, lower},
      {"jet_left", 2, left},          {"jet_right", 2, right},   {"jet_mid", 2, mid},   {"jet_mid", 3, mid},
      {"jet_bool", 1, toBoolean},
  };
  for (const Scalar& s : scalars) sqlite3_create_function(db, s.name, s.args, flags, nullptr, s.fn, nullptr, nullptr);
  sqlite3_create_function(db, "jet_first", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, keptFinal);
  sqlite3_create_function(db, "jet_last", 1, SQLITE_UTF8, nullptr, nullptr, lastStep, keptFinal);
}

}  // namespace dao
