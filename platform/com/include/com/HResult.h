/*
 * Defines the status codes that calls return, with the tests and conversions on them. A code is a
 * signed 32-bit number whose top bit marks failure, so its sign alone decides between success and
 * failure. Win32 codes and Visual Basic error numbers are packed into the low word under a
 * facility of their own, and the Visual Basic ones can be unpacked again.
 */
#pragma once
#include <string>

#include "base/WinTypes.h"

// Keeps the bits and reads them as signed, so a pattern from 0x80000000 up becomes negative.
constexpr HRESULT hresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
// Passes SUCCEEDED just as S_OK does; compare with S_OK where the difference matters.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
constexpr HRESULT E_POINTER = hresult(0x80004003);
constexpr HRESULT E_ABORT = hresult(0x80004004);
constexpr HRESULT E_FAIL = hresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005);
constexpr HRESULT E_HANDLE = hresult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = hresult(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = hresult(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult(0x8002000F);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult(0x8002802B);
constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
constexpr HRESULT CONNECT_E_NOCONNECTION = hresult(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = hresult(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresult(0x80040202);
constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);
constexpr HRESULT CO_E_NOTINITIALIZED = hresult(0x800401F0);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT HRESULT_FROM_WIN32(LONG code) {
  // Zero stays S_OK and a negative value, already a failure code, passes unchanged, so converting
  // twice is harmless. 5 becomes 0x80070005, which is E_ACCESSDENIED.
  return code <= 0 ? code : hresult(0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu));
}

namespace com {

// Errors of the Visual Basic kind: facility 0x0A, the error number in the low word.
constexpr HRESULT vbErrorCode(long number) {
  // 13 gives 0x800A000D. The mask keeps a larger number out of the facility bits, so 65536 wraps
  // to number 0.
  return hresult(0x800A0000u + (static_cast<std::uint32_t>(number) & 0xFFFFu));
}
constexpr bool isVbError(HRESULT hr) { return (static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x800A0000u; }
// Undoes vbErrorCode: 0x800A000D gives 13. 0 stands for a code of another kind as well as for
// number 0.
constexpr long vbErrorNumber(HRESULT hr) { return isVbError(hr) ? static_cast<long>(hr & 0xFFFF) : 0; }

// The system's message text for an HRESULT, or empty when it has none.
std::string systemMessage(HRESULT hr);

// "0x80004005 (-2147467259)".
std::string hresultHex(HRESULT hr);

}  // namespace com
