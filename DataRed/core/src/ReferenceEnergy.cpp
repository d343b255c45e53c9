/*
 * Turns optional text into a reference energy, falling back to DefaultReferenceEnergy when absent
 * or unreadable.
 */
#include "spectrelcore/ReferenceEnergy.h"

#include "spectrelcore/NumberText.h"

namespace spectrel {

double ReferenceEnergyFromText(std::optional<std::string_view> text) {
  if (!text) return DefaultReferenceEnergy;
  return ReadDecimal(*text).value_or(DefaultReferenceEnergy);
}

}  // namespace spectrel
