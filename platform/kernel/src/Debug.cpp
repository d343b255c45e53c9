/*
 * Sends formatted and plain debug text to the trace, with a null string traced as empty text.
 */
#include "kernel/Debug.h"

#include <cstdarg>
#include <string>

#include "trace/Trace.h"

void DbgPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = trace::formatted(format, arguments);
  va_end(arguments);
  trace::line(text);
}

void OutputDebugString(const char* text) { trace::line(text ? text : ""); }
