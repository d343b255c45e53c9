/*
 * Converts values in both directions between database storage and the VARIANTs that callers see.
 * toVariant reads a stored value by its field's type, or by its storage class when the type is
 * unknown; toStored goes the other way for a declared type, and toStoredAsIs for a value without
 * one. On the way in, the component layer's conversions run through converted, so callers meet Jet
 * errors and not COM ones. Nothing here keeps state between calls.
 */
#include "ValueConvert.h"

#include <cmath>
#include <limits>

#include "com/ComError.h"
#include "dao/JetError.h"

namespace dao {
namespace {

// Integers are printed digit for digit. Reals go through Variant, so their text follows the
// component layer's format and not the six fixed decimals of std::to_string.
std::string textOfNumber(SqlView v) {
  if (v.isInteger()) return std::to_string(v.asInteger());
  return com::Variant(v.asReal()).toString();
}

// Runs a conversion of the component layer; its failures become Jet's conversion errors.
template <class F>
auto converted(F f) {
  try {
    return f();
  } catch (const com::ComError& e) {
    // Overflow alone keeps a number of its own; other component failures all become the conversion
    // error. Exceptions that are not ComError pass through unchanged.
    throwJetError(e.hr() == DISP_E_OVERFLOW ? jetNumericOverflow : jetConversionError);
  }
}

std::string bytesOf(const VARIANT& v) {
  if (v.vt == VT_BSTR) return std::string(com::view(v.bstrVal));
  if (v.vt == (VT_ARRAY | VT_UI1) && v.parray) {
    SAFEARRAY* a = v.parray;
    void* data = nullptr;
    // The bytes are copied while the array is locked, since the data pointer holds only until
    // SafeArrayUnaccessData.
    SafeArrayAccessData(a, &data);
    std::string out(static_cast<const char*>(data), a->rgsabound[0].cElements);
    SafeArrayUnaccessData(a);
    return out;
  }
  throwJetError(jetConversionError);
}

}  // namespace

com::Variant toVariant(SqlView v, DataTypeEnum type, bool typeKnown) {
  if (v.isNull()) return com::Variant::null();
  if (!typeKnown) {
    if (v.isInteger()) {
      std::int64_t i = v.asInteger();
      // LONG has 32 bits: 2147483647 stays a long, 2147483648 goes out as a Double.
      if (i >= std::numeric_limits<LONG>::min() && i <= std::numeric_limits<LONG>::max())
        return com::Variant(static_cast<long>(i));
      return com::Variant(static_cast<double>(i));
    }
    if (v.isReal()) return com::Variant(v.asReal());
    if (v.isText()) return com::Variant(v.asText());
    return com::Variant(com::Bstr::fromBytes(v.asBlob()));
  }
  // A blob in a non-binary field leaves here as raw bytes, before the code below asks the value
  // for a number.
  if (v.isBlob() && type != dbBinary && type != dbLongBinary) return com::Variant(com::Bstr::fromBytes(v.asBlob()));
  switch (type) {
    case dbText:
    case dbMemo:
    case dbGUID: return com::Variant(v.isText() ? v.asText() : textOfNumber(v));
    case dbBinary:
    case dbLongBinary:
      return com::Variant(com::Bstr::fromBytes(v.isBlob() ? v.asBlob() : v.isText() ? v.asText() : textOfNumber(v)));
    default: break;
  }
  // Text found in a numeric or date field is returned as it stands, not forced into a number.
  if (v.isText()) return com::Variant(v.asText());
  double d = v.asNumber();
  switch (type) {
    case dbBoolean: return com::Variant(d != 0);
    case dbByte: return com::Variant(static_cast<BYTE>(d));
    case dbInteger: return com::Variant(static_cast<short>(d));
    // A real in a Long field stays a Double, so 2.5 is not cut to 2.
    case dbLong: return v.isInteger() ? com::Variant(static_cast<long>(v.asInteger())) : com::Variant(d);
    // CY counts ten-thousandths: 12.34567 becomes 123456.7 and is rounded to 123457.
    case dbCurrency: return com::Variant(CY{std::llround(d * 10000)});
    case dbSingle: return com::Variant(static_cast<float>(d));
    case dbDate: return com::Variant::fromDate(d);
    default: return com::Variant(d);
  }
}

SqlValue toStored(const VARIANT& value, DataTypeEnum type) {
  const com::Variant& v = static_cast<const com::Variant&>(value);
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return SqlValue::null();
  switch (type) {
    case dbBoolean: return SqlValue::integer(converted([&] { return v.toBool(); }) ? -1 : 0);
    case dbByte:
    case dbInteger:
    case dbLong: {
      LONG l = converted([&] { return v.toLong(); });
      // toLong limits the value to 32 bits only, so the narrower types are checked here: 256
      // overflows a Byte and 32768 an Integer.
      if ((type == dbByte && (l < 0 || l > 255)) || (type == dbInteger && (l < -32768 || l > 32767)))
        throwJetError(jetNumericOverflow);
      return SqlValue::integer(l);
    }
    case dbCurrency:
    case dbSingle:
    case dbDouble: return SqlValue::real(converted([&] { return v.toDouble(); }));
    case dbDate: return SqlValue::real(converted([&] { return v.toDate(); }));
    case dbBinary:
    case dbLongBinary: return SqlValue::blob(bytesOf(v));
    default: return SqlValue::text(converted([&] { return v.toString(); }));
  }
}

SqlValue toStoredAsIs(const VARIANT& value) {
  const com::Variant& v = static_cast<const com::Variant&>(value);
  switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY: return SqlValue::null();
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_BOOL:
    case VT_I1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_INT:
    case VT_UINT: return SqlValue::integer(converted([&] { return v.toLong(); }));
    case VT_BSTR: return SqlValue::text(std::string(com::view(v.bstrVal)));
    case VT_ARRAY | VT_UI1: return SqlValue::blob(bytesOf(v));
    default: return SqlValue::real(converted([&] { return v.toDouble(); }));
  }
}

}  // namespace dao
