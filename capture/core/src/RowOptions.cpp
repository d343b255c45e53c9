/*
 * Looks up a caption regardless of case from index 1 on, because 0 means not found.
 */
#include "vorncore/RowOptions.h"

#include "ui/NoCase.h"

namespace vorncore {

short GetParmIndex(const std::vector<std::string>& captions, std::string_view parm) {
  for (std::size_t i = 1; i < captions.size(); ++i)
    if (ui::equalNoCase(captions[i], parm)) return static_cast<short>(i);
  return 0;
}

}  // namespace vorncore
