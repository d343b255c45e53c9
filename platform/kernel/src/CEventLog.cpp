/*
 * Keeps the System and Application event logs as text files below the machine root, one line per
 * entry. Both kinds of entry go through writeEventLog, which escapes the source and the strings
 * and joins them with tabs behind the time and the message id. readEventLog goes the other way: it
 * splits a line at its tabs first and removes the escapes from each field after that.
 */
#include "kernel/CEventLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fs/MachineRoot.h"
#include "kernel/CDevice.h"
#include "kernel/Clock.h"

namespace {

std::filesystem::path logFile(kernel::EventLog log) {
  return fs::machineRoot() / "EventLog" / (log == kernel::EventLog::System ? "System.log" : "Application.log");
}

// Fields are separated by tabs; tabs, line breaks and backslashes inside them are escaped.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      // Without this, a backslash followed by the letter t in the text would be read back as a
      // tab.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reverses escaped(). An unknown escape gives the character after the backslash, which also turns
// a doubled backslash into one; a lone backslash at the end is kept.
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  // Starts with one empty field, so a line with n tabs gives n + 1 fields and empty strings keep
  // their place.
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// One write per entry, appended, so that entries of several processes stay whole; a log that
// cannot be written loses the entry.
void writeEventLog(kernel::EventLog log, const std::string& source, ULONG messageId,
                   const std::vector<std::string>& strings) {
  char id[16];
  std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(messageId));
  std::string line = std::to_string(kernel::clock().now()) + "\t" + escaped(source) + "\t" + id;
  for (const auto& text : strings) line += "\t" + escaped(text);
  line += "\n";
  auto file = logFile(log);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] auto written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

CEventLog::CEventLog(const CDevice& device) : source_(device.Name()) {}

void CEventLog::LogError(ULONG messageId, ULONG count, const char* const* strings) {
  std::vector<std::string> texts;
  // A null string is logged as an empty one, so the strings after it keep their positions.
  for (ULONG i = 0; i < count; ++i) texts.emplace_back(strings[i] ? strings[i] : "");
  writeEventLog(kernel::EventLog::System, source_, messageId, texts);
}

namespace kernel {

void logApplicationEvent(const std::string& source, const std::string& text) {
  writeEventLog(EventLog::Application, source, 0, {text});
}

std::vector<EventLogEntry> readEventLog(EventLog log) {
  std::vector<EventLogEntry> entries;
  std::ifstream file(logFile(log));
  std::string line;
  while (std::getline(file, line)) {
    auto fields = fieldsOf(line);
    // Time, source and id are required; a shorter line, such as an empty one, is skipped. Fields
    // from index 3 on are the strings, so a line of five fields has two.
    if (fields.size() < 3) continue;
    EventLogEntry entry{std::strtoull(fields[0].c_str(), nullptr, 10),
                        unescaped(fields[1]),
                        static_cast<ULONG>(std::strtoul(fields[2].c_str(), nullptr, 16)),
                        {}};
    for (std::size_t i = 3; i < fields.size(); ++i) entry.strings.push_back(unescaped(fields[i]));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace kernel
