/*
 * Two COM classes that keep their state in private members, with the interface methods declared by
 * the macro in each class body and defined in MarkDef.cpp. C++ callers can read the whole
 * collection through marks() without going through the one-based interface.
 */
#pragma once
// One element-line mark, and the ordered collection a marks object draws.
#include <string>
#include <vector>

#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class MarkDefObject : public com::Object<_MarkDefImpl<MarkDefObject>, com::SupportsErrorInfo<_MarkDef>,
                                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::MarkDef>> {
 public:
  TARNEX_DECL__MARKDEF

 private:
  double be_ = 0;
  bool ancher_ = false;
  double sens_ = 0;
  std::string chemid_;
  SHORT atom_ = 0;
  SHORT idx_ = 0;
};

class MarkCollectionObject
    : public com::Object<_MarkCollectionImpl<MarkCollectionObject>, com::SupportsErrorInfo<_MarkCollection>,
                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::MarkCollection>> {
 public:
  TARNEX_DECL__MARKCOLLECTION

  const std::vector<com::ComPtr<_MarkDef>>& marks() const { return marks_; }

 private:
  // Counted references keep the marks alive while listed. Insertion order is the order callers
  // index by, and the same mark may appear twice.
  std::vector<com::ComPtr<_MarkDef>> marks_;
};

}  // namespace viewer
