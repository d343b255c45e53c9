#pragma once
// Turns protection off on every sheet and the book while it lives and puts each back as it
// was on every way out, exceptions included.
#include <vector>

#include "sheet/Book.h"

namespace sheet {

class ScopedUnprotect {
 public:
  explicit ScopedUnprotect(Book& book) : book_(book), bookProtected_(book.bookProtected()) {
    for (Sheet& sheet : book_.sheets()) {
      protectedSheets_.push_back(sheet.isProtected);
      sheet.isProtected = false;
    }
    book_.setBookProtected(false);
  }
  ~ScopedUnprotect() {
    auto& sheets = book_.sheets();
    for (std::size_t i = 0; i < sheets.size() && i < protectedSheets_.size(); ++i)
      sheets[i].isProtected = protectedSheets_[i];
    book_.setBookProtected(bookProtected_);
  }
  ScopedUnprotect(const ScopedUnprotect&) = delete;
  ScopedUnprotect& operator=(const ScopedUnprotect&) = delete;

 private:
  Book& book_;
  bool bookProtected_;
  std::vector<bool> protectedSheets_;
};

}  // namespace sheet
