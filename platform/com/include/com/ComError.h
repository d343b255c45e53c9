#pragma once
// Exceptions inside components and at their callers; the boundary between them.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "com/ErrorInfo.h"

namespace com {

// A failed call or a refusal: the HRESULT with its error information and where it was seen.
class ComError : public std::runtime_error {
 public:
  ComError(HRESULT hr, std::string description, std::string source = {}, GUID iid = {}, std::string where = {});
  // An error whose information names no interface (GUID_NULL) rather than the failing member's.
  static ComError withoutInterface(HRESULT hr, std::string description);

  HRESULT hr() const { return hr_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }
  const GUID& iid() const { return iid_; }
  // The interface its error information names: its own, GUID_NULL when made without one, else
  // that of the failing member.
  const GUID& reportedIid(REFIID member) const {
    if (namesNoInterface_) return GUID_NULL;
    return iid_ == GUID_NULL ? member : iid_;
  }
  // "file:line (call)" of the failing call, when thrown by the checking wrapper.
  const std::string& where() const { return where_; }
  // The Visual Basic error number, or 0 for other HRESULTs.
  long vbNumber() const { return vbErrorNumber(hr_); }

 private:
  HRESULT hr_;
  std::string description_;
  std::string source_;
  GUID iid_;
  std::string where_;
  bool namesNoInterface_ = false;
};

// A refusal with a bare HRESULT and no message.
[[noreturn]] void fail(HRESULT hr);
// A refusal with a message, reported as DISP_E_EXCEPTION unless hr says otherwise.
[[noreturn]] void fail(std::string_view description, HRESULT hr = DISP_E_EXCEPTION);
// The same, its error information naming GUID_NULL as interface.
[[noreturn]] void failWithoutInterface(std::string_view description, HRESULT hr = DISP_E_EXCEPTION);
// An error of the Visual Basic kind: HRESULT 0x800A0000 + number with its source and text.
ComError vbError(long number, std::string source, std::string text);

// The checking wrapper: throws ComError with the thread's error information (or the
// system text of hr) and the call's file and line when hr is a failure.
HRESULT check(HRESULT hr, const char* call, const char* file, int line);

// Runs a member body and turns what it throws into the HRESULT and error information
// the caller sees: messages are reported with iid and source, bare HRESULTs without.
template <class Body>
HRESULT boundary(REFIID iid, std::string_view source, Body&& body) noexcept {
  // A failure the body returns bare must not carry the text of an earlier one.
  SetErrorInfo(0, nullptr);
  try {
    return body();
  } catch (const ComError& e) {
    if (e.description().empty()) {
      SetErrorInfo(0, nullptr);
      return e.hr();
    }
    return reportError(e.hr(), e.description(), e.reportedIid(iid), e.source().empty() ? source : e.source());
  } catch (const std::bad_alloc&) {
    SetErrorInfo(0, nullptr);
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) { return reportError(DISP_E_EXCEPTION, e.what(), iid, source); } catch (...) {
    SetErrorInfo(0, nullptr);
    return E_UNEXPECTED;
  }
}

// The error convention of a class whose failures carry its ProgID as source, answered to the
// generated implementation bases.
template <const char* progId>
struct ReportsAs {
  template <class Body>
  static HRESULT errorBoundary(REFIID iid, Body&& body) noexcept {
    return boundary(iid, progId, std::forward<Body>(body));
  }
};

}  // namespace com

#define COM_CHECK(call) ::com::check((call), #call, __FILE__, __LINE__)
