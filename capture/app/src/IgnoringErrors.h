#pragma once
// Runs a step whose failure the caller passes over.
#include <exception>

namespace vorncap {

template <class Step>
void ignoringErrors(Step step) {
  try {
    step();
  } catch (const std::exception&) {}
}

}  // namespace vorncap
