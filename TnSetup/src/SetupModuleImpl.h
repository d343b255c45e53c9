#pragma once
// SetupModule: opens the setup form modally on a spectrometer controller that is idle.
#include "SetupServer.h"

class TSetupModuleImpl : public com::Object<ISetupModuleImpl<TSetupModuleImpl>, com::SupportsErrorInfo<ISetupModule>>,
                         public com::ReportsAs<setup::kSetupModuleProgId> {
 public:
  TARNEX_DECL_ISETUPMODULE
};
