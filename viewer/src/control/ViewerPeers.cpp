/*
 * Holds one registration slot for each kind of peer, built at first use.
 */
#include "ViewerPeers.h"

namespace viewer {

PeerRegistration& documentControls() {
  static PeerRegistration registration;
  return registration;
}

PeerRegistration& compositionTables() {
  static PeerRegistration registration;
  return registration;
}

}  // namespace viewer
