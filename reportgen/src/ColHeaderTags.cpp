/*
 * Maps column tags to column numbers and back over one table, kColumnTags. Columns count from 1
 * and the table from 0, so "Be" at index 2 is column 3.
 */
#include "ColHeaderTags.h"

#include "vb/Strings.h"

namespace tabulon {

int columnOfTag(std::string_view tag) {
  const std::string wanted = vb::LCase(tag);
  for (std::size_t i = 0; i < kColumnTags.size(); ++i)
    if (vb::LCase(kColumnTags[i]) == wanted) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace tabulon

com::Bstr TColHeaderTagsImpl::colTag(LONG col) {
  // A column outside 1 to 11 gives an empty text, not an error.
  if (col < 1 || col > static_cast<LONG>(tabulon::kColumnTags.size())) return com::Bstr(std::string_view());
  return com::Bstr(tabulon::kColumnTags[static_cast<std::size_t>(col - 1)]);
}

LONG TColHeaderTagsImpl::colNum(std::string_view tag) { return tabulon::columnOfTag(tag); }

LONG TColHeaderTagsImpl::count() { return static_cast<LONG>(tabulon::kColumnTags.size()); }
