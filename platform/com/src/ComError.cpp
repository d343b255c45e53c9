#include "com/ComError.h"

namespace com {
namespace {

std::string message(HRESULT hr, const std::string& description, const std::string& where) {
  std::string text = description.empty() ? systemMessage(hr) : description;
  if (text.empty()) text = "Error " + hresultHex(hr);
  if (!where.empty()) text += " [" + where + "]";
  return text;
}

}  // namespace

ComError::ComError(HRESULT hr, std::string description, std::string source, GUID iid, std::string where)
    : std::runtime_error(message(hr, description, where)),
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
  if (auto info = takeErrorInfo()) throw ComError(hr, info->description, info->source, info->iid, where);
  throw ComError(hr, systemMessage(hr), {}, {}, where);
}

}  // namespace com
