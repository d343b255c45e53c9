#pragma once
// The texts of the browser's nodes.
#include <string>
#include <string_view>

namespace serialize {

std::string projectLabel(std::string_view project);
std::string experimentLabel(std::string_view experiment);
// Units whose project names, blanks trimmed, match without regard to case share a project node.
bool sameProject(std::string_view a, std::string_view b);
// The name, or "Region" and the position from 1 when there is none, then the energy range
// and the points: "Region2(280.5-290.5 eV, 101 pts)".
std::string spectrumLabel(std::string_view name, long position, double lbe, double ww, long npts);

}  // namespace serialize
