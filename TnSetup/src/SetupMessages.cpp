#include "SetupMessages.h"

#include <cstdarg>
#include <cstdio>

#include "ui/DialogService.h"

namespace setup {

void setupBox(const std::string& text, int icon) { ui::msgBox(text, ui::vbOKOnly | icon, kSetupTitle); }

void raiseError(const std::string& text) { throw SetupError(text); }

std::string formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  std::string text(static_cast<std::size_t>(std::vsnprintf(nullptr, 0, format, arguments)), '\0');
  va_end(arguments);
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string controllerText(const com::ComError& error) {
  return error.description().empty() ? com::systemMessage(error.hr()) : error.description();
}

std::string errorText(const std::exception& error) {
  if (const auto* com = dynamic_cast<const com::ComError*>(&error)) return controllerText(*com);
  return error.what();
}

}  // namespace setup
