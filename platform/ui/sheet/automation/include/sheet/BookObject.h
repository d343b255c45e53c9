#pragma once
// The workbook as an automation object ("VCF150Ctl.F1Book"): a book of its own when created
// by ProgID, or a host's live book handed out by a control.
#include <memory>

#include "com/Com.h"
#include "interfaces/VCF150Ctl.h"
#include "sheet/Book.h"

namespace sheet {

inline constexpr const char* kBookProgId = "VCF150Ctl.F1Book";

class BookObject : public com::Object<IF1BookImpl<BookObject>, com::SupportsErrorInfo<IF1Book>> {
 public:
  BookObject() : owned_(std::make_unique<Book>()), book_(*owned_) {}
  explicit BookObject(Book& book) : book_(book) {}

  TARNEX_DECL_IF1BOOK

  // The book this object stands for; one of its own lives as long as the object.
  Book& book() { return book_; }

  template <class Body>
  static HRESULT errorBoundary(REFIID iid, Body&& body) noexcept {
    return com::boundary(iid, kBookProgId, std::forward<Body>(body));
  }

 private:
  SheetObject& selectedObject();

  std::unique_ptr<Book> owned_;
  Book& book_;
};

// The automation object of a host's book; the book must outlive it.
com::ComPtr<IF1Book> bookObject(Book& book);

}  // namespace sheet
