/*
 * Turns an HRESULT into text, either as a message or as its hexadecimal and decimal value. Codes
 * that wrap an operating system error go to base::systemErrorText, the others to a fixed table.
 */
#include "com/HResult.h"

#include <cstdio>
#include <unordered_map>

#include "base/ErrorText.h"

namespace com {

std::string systemMessage(HRESULT hr) {
  static const std::unordered_map<HRESULT, const char*> texts = {
      {S_OK, "The operation completed successfully."},
      {S_FALSE, "Incorrect function."},
      {E_NOTIMPL, "Not implemented"},
      {E_NOINTERFACE, "No such interface supported"},
      {E_POINTER, "Invalid pointer"},
      {E_ABORT, "Operation aborted"},
      {E_FAIL, "Unspecified error"},
      {E_UNEXPECTED, "Catastrophic failure"},
      {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
      {DISP_E_MEMBERNOTFOUND, "Member not found."},
      {DISP_E_PARAMNOTFOUND, "Parameter not found."},
      {DISP_E_TYPEMISMATCH, "Type mismatch."},
      {DISP_E_UNKNOWNNAME, "Unknown name."},
      {DISP_E_NONAMEDARGS, "No named arguments."},
      {DISP_E_BADVARTYPE, "Bad variable type."},
      {DISP_E_EXCEPTION, "Exception occurred."},
      {DISP_E_OVERFLOW, "Out of present range."},
      {DISP_E_BADINDEX, "Invalid index."},
      {DISP_E_ARRAYISLOCKED, "Memory is locked."},
      {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
      {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
      {TYPE_E_ELEMENTNOTFOUND, "Element not found."},
      {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
      {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
      {REGDB_E_CLASSNOTREG, "Class not registered"},
      {CONNECT_E_NOCONNECTION, "The connection does not exist."},
      {CONNECT_E_ADVISELIMIT, "The connection point has reached its advise limit."},
      {CONNECT_E_CANNOTCONNECT, "The connection cannot be made."},
      {CO_E_CLASSSTRING, "Invalid class string"},
      {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
  };
  // The upper half 0x8007 marks a wrapped Win32 error whose number sits in the lower 16 bits:
  // 0x80070005 passes 5 on. This test comes before the lookup, so a table entry with that prefix
  // would not be reached.
  if ((static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u) return base::systemErrorText(hr & 0xFFFF);
  auto it = texts.find(hr);
  // A code with no entry gives an empty string, so callers must be ready for a missing message.
  return it == texts.end() ? std::string() : it->second;
}

std::string hresultHex(HRESULT hr) {
  char buf[40];
  // For example, E_FAIL is written as 0x80004005 (-2147467259).
  std::snprintf(buf, sizeof buf, "0x%08X (%d)", static_cast<unsigned>(hr), static_cast<int>(hr));
  return buf;
}

}  // namespace com
