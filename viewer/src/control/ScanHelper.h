#pragma once
// The sort callbacks for scan records (objects with the members STime, name, Seq and LType):
// later start times sort after earlier ones. Clients get one from the library; none create it.
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class ScanHelperObject
    : public com::Object<ISortHelperImpl<ScanHelperObject>, com::SupportsErrorInfo<ISortHelper>,
                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::CScanHelper>> {
 public:
  TARNEX_DECL_ISORTHELPER
};

}  // namespace viewer
