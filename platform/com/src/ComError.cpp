#include "com/ComError.h"

#include <cerrno>

#include "kernel/EventLog.h"
#include "trace/Trace.h"

namespace com {
namespace {

// What the user reads: the failing call's place is recorded apart.
std::string message(HRESULT hr, const std::string& description) {
  std::string text = description.empty() ? systemMessage(hr) : description;
  if (text.empty()) text = "Error " + hresultHex(hr);
  return text;
}

// The place and the text go to the trace and to the application's event log; a log that cannot be
// written, as without a machine root, loses the line.
void record(const std::string& line) {
  trace::line(line);
  try {
    kernel::logApplicationEvent(program_invocation_short_name, line);
  } catch (const std::exception&) {}
}

}  // namespace

ComError::ComError(HRESULT hr, std::string description, std::string source, GUID iid, std::string where)
    : std::runtime_error(message(hr, description)),
      hr_(hr),
      description_(std::move(description)),
      source_(std::move(source)),
      iid_(iid),
      where_(std::move(where)) {}

ComError ComError::withoutInterface(HRESULT hr, std::string description) {
  ComError error(hr, std::move(description));
  error.namesNoInterface_ = true;
  return error;
}

void fail(HRESULT hr) { throw ComError(hr, {}); }

void fail(std::string_view description, HRESULT hr) { throw ComError(hr, std::string(description)); }

void failWithoutInterface(std::string_view description, HRESULT hr) {
  throw ComError::withoutInterface(hr, std::string(description));
}

ComError vbError(long number, std::string source, std::string text) {
  return ComError(vbErrorCode(number), std::move(text), std::move(source));
}

HRESULT check(HRESULT hr, const char* call, const char* file, int line) {
  if (SUCCEEDED(hr)) return hr;
  std::string where = std::string(file) + ":" + std::to_string(line) + " " + call;
  auto info = takeErrorInfo();
  ComError error = info ? ComError(hr, info->description, info->source, info->iid, where)
                        : ComError(hr, systemMessage(hr), {}, {}, where);
  record(where + ": " + error.what());
  throw error;
}

}  // namespace com
