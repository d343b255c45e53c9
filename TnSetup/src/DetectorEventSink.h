#pragma once
// The setup form follows the controller's detector events through the clients' sink.
#include "controllerclient/DetectorEventSink.h"

namespace setup {

using controllerclient::DetectorEventSink;

}  // namespace setup
