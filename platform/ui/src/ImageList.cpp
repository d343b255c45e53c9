/*
 * Holds pictures in the order they were added and finds them by position or key.
 */
#include "ui/ImageList.h"

#include <algorithm>

#include "com/ComError.h"

namespace ui {

void ImageList::add(const QString& key, const QPixmap& picture) { entries_.push_back({key, picture}); }

const QPixmap& ImageList::picture(const QVariant& indexOrKey) const {
  // Only a string is taken as a key, so "2" is looked up as a key and 2 as the second picture. A
  // value that does not convert to a number becomes 0 and is out of bounds.
  if (indexOrKey.typeId() != QMetaType::QString) {
    const qsizetype index = indexOrKey.toLongLong();
    if (index < 1 || index > static_cast<qsizetype>(entries_.size()))
      throw com::vbError(35600, "ImageList", "Index out of bounds");
    return entries_[index - 1].picture;
  }
  const QString key = indexOrKey.toString();
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (found == entries_.end()) throw com::vbError(35601, "ImageList", "Element not found");
  return found->picture;
}

}  // namespace ui
