#pragma once
// A program and its arguments as exec takes them: texts and the pointers to them, ended by a null.
#include <filesystem>
#include <string>
#include <vector>

namespace process {

class CommandLine {
 public:
  CommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments)
      : texts_{program.string()} {
    texts_.insert(texts_.end(), arguments.begin(), arguments.end());
    for (auto& text : texts_) argv_.push_back(text.data());
    argv_.push_back(nullptr);
  }
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  const std::string& program() const { return texts_[0]; }
  char* const* argv() { return argv_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> argv_;
};

}  // namespace process
