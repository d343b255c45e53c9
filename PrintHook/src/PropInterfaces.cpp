/*
 * Moves single property values, each with its doModify flag, between memory and an ini file.
 * WriteIni and ReadIni pick a write or read overload by the value's type; text also passes through
 * escaped and unescaped, which must stay inverse to each other so that line breaks and outer
 * blanks survive the file. The flag lies beside its value, under the same key with the suffix
 * _doModify. Apart from that, succeeded traces failed COM calls and leaves it to the caller to go
 * on.
 */
#include "layoutor/PropInterfaces.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "trace/Trace.h"

namespace PH_PropSettings {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks and tabs at the ends are escaped too, since the ini reader trims them.
std::string escaped(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // For a text of nothing but blanks first is npos, so each index lies before it and each blank is
  // escaped. Otherwise " a b " becomes "\sa b\s", the inner blank staying as it is.
  const std::size_t last = first == std::string_view::npos ? 0 : text.find_last_not_of(" \t") + 1;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (isBlank(c) && (i < first || i >= last)) {
      out += c == ' ' ? "\\s" : "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// One character of a stored text: an escape pair or a character as it stands.
struct Piece {
  char c;
  bool escapedBlank;
};

std::vector<Piece> pieces(std::string_view text) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The null stands for the end of the text and matches no escape letter, so a lone backslash at
    // the end is kept as it is.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] != '\\' || std::string_view("\\rnst").find(next) == std::string_view::npos) {
      out.push_back({text[i], false});
      continue;
    }
    if (next == 's' || next == 't')
      out.push_back({next, true});
    else
      out.push_back({next == 'r' ? '\r' : next == 'n' ? '\n' : '\\', false});
    ++i;
  }
  return out;
}

// "\s" and "\t" are blanks only in the runs at the text's ends, where the writer puts them;
// elsewhere they stand as written, as in a hand-written "C:\temp".
std::string unescaped(std::string_view text) {
  const std::vector<Piece> parts = pieces(text);
  const auto isEnd = [](const Piece& p) { return p.escapedBlank; };
  const auto head = std::find_if_not(parts.begin(), parts.end(), isEnd);
  // The search from the back stops at head, so a text made up of escaped blanks alone gives head
  // and tail both at the end, and each piece counts as an end blank.
  const auto tail = std::find_if_not(parts.rbegin(), std::make_reverse_iterator(head), isEnd).base();
  std::string out;
  for (auto p = parts.begin(); p != parts.end(); ++p) {
    if (!p->escapedBlank)
      out += p->c;
    else if (p < head || p >= tail)
      out += p->c == 's' ? ' ' : '\t';
    else
      out += std::string{'\\', p->c};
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

// The member templates are defined here, so a further value type needs its line here and its own
// write and read overloads above.
template class TIniValue<bool>;
template class TIniValue<std::int32_t>;
template class TIniValue<double>;
template class TIniValue<std::string>;

// Success codes other than S_OK, such as S_FALSE, count as success too.
bool succeeded(HRESULT hr, const char* callText) {
  if (SUCCEEDED(hr)) return true;
  trace::printf("%s failed: 0x%08X", callText, static_cast<unsigned>(hr));
  return false;
}

}  // namespace PH_PropSettings
