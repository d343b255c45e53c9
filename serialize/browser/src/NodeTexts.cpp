/*
 * Builds the captions of the tree's nodes and decides when two project names count as one.
 */
#include "NodeTexts.h"

#include "ui/NoCase.h"
#include "vb/Format.h"
#include "vb/Strings.h"

namespace serialize {

std::string projectLabel(std::string_view project) { return "Project:" + vb::Trim(project); }

std::string experimentLabel(std::string_view experiment) { return "Experiment: " + vb::Trim(experiment); }

bool sameProject(std::string_view a, std::string_view b) { return ui::equalNoCase(vb::Trim(a), vb::Trim(b)); }

std::string spectrumLabel(std::string_view name, long position, double lbe, double ww, long npts) {
  std::string label = name.empty() ? "Region" + std::to_string(position) : std::string(name);
  // ww is a width, so the upper end is a sum: lbe 280.5 and ww 10 show as 280.5-290.5.
  return label + "(" + vb::Format(lbe, "#.#") + "-" + vb::Format(lbe + ww, "#.#") + " eV, " + std::to_string(npts) +
         " pts)";
}

}  // namespace serialize
