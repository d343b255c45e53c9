#pragma once
// The eleven column tags of a composition table, each with its column number.
#include <array>
#include <string_view>

#include "TabulonModule.h"

namespace tabulon {

inline constexpr std::array<std::string_view, 11> kColumnTags = {
    "Name", "Line", "Be", "Fwhm", "Height", "Area", "CrossSection", "RelArea", "Atom%", "ScanTime", "AdjCs"};

// The column of a tag, compared without case; 0 for a tag there is none of.
int columnOfTag(std::string_view tag);

}  // namespace tabulon

class TColHeaderTagsImpl
    : public com::Object<_ColHeaderTagsImpl<TColHeaderTagsImpl>, com::SupportsErrorInfo<_ColHeaderTags>>,
      public com::ReportsAs<tabulon::kColHeaderTagsProgId> {
 public:
  TARNEX_DECL__COLHEADERTAGS
};
