#include "layoutor/PropInterfaces.h"

#include <cstdio>

#include "trace/Trace.h"

namespace PH_PropSettings {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == '\\' || next == 'r' || next == 'n')) {
      out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void write(fs::IniFile& ini, const std::string& section, const std::string& key, bool value) {
  ini.set(section, key, value ? "1" : "0");
}
void write(fs::IniFile& ini, const std::string& section, const std::string& key, std::int32_t value) {
  ini.set(section, key, std::to_string(value));
}
void write(fs::IniFile& ini, const std::string& section, const std::string& key, double value) {
  ini.setNumber(section, key, value);
}
void write(fs::IniFile& ini, const std::string& section, const std::string& key, const std::string& value) {
  ini.set(section, key, escaped(value));
}

bool read(const fs::IniFile& ini, const std::string& section, const std::string& key, bool fallback) {
  return ini.integer(section, key) ? ini.flag(section, key) : fallback;
}
std::int32_t read(const fs::IniFile& ini, const std::string& section, const std::string& key, std::int32_t fallback) {
  return ini.integer(section, key).value_or(fallback);
}
double read(const fs::IniFile& ini, const std::string& section, const std::string& key, double fallback) {
  return ini.number(section, key).value_or(fallback);
}
std::string read(const fs::IniFile& ini, const std::string& section, const std::string& key,
                 const std::string& fallback) {
  const auto text = ini.value(section, key);
  return text ? unescaped(*text) : fallback;
}

}  // namespace

template <class T>
void TIniValue<T>::WriteIni(fs::IniFile& ini) const {
  write(ini, section_, key_, m_value.prop);
  write(ini, section_, key_ + "_doModify", m_value.doModify);
}

template <class T>
void TIniValue<T>::ReadIni(const fs::IniFile& ini) {
  m_value.prop = read(ini, section_, key_, default_);
  m_value.doModify = ini.flag(section_, key_ + "_doModify");
}

template class TIniValue<bool>;
template class TIniValue<std::int32_t>;
template class TIniValue<double>;
template class TIniValue<std::string>;

bool succeeded(HRESULT hr, const char* callText) {
  if (SUCCEEDED(hr)) return true;
  trace::printf("%s failed: 0x%08X", callText, static_cast<unsigned>(hr));
  return false;
}

}  // namespace PH_PropSettings
