#include "kernel/Debug.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "trace/Trace.h"

void DbgPrint(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list counting;
    va_copy(counting, arguments);
    int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    trace::line(text);
}

void OutputDebugString(const char* text) { trace::line(text ? text : ""); }
