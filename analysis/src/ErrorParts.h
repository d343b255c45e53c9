#pragma once
// The number, source and text of an error as the program's messages show them.
#include <exception>
#include <string>

#include "com/ComError.h"

namespace analysis {

struct ErrorParts {
  long number = 0;
  std::string source;
  std::string description;
};

inline ErrorParts partsOf(const std::exception& error) {
  if (auto* com = dynamic_cast<const com::ComError*>(&error))
    return {com->vbNumber(), com->source(), com->description()};
  return {0, {}, error.what()};
}

}  // namespace analysis
