#pragma once
// Installs, starts, stops and deletes kernel driver services through the service control manager.
#include "ControllerModule.h"

class TDriverManagerImpl
    : public com::Object<IDriverManagerImpl<TDriverManagerImpl>, com::SupportsErrorInfo<IDriverManager>>,
      public controller::ReportsAs<CLSID_DriverManager> {
 public:
  TARNEX_DECL_IDRIVERMANAGER
};
