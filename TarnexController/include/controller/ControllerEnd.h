#pragma once
// The controller is one per process and lives until the server ends it, as its unload does;
// a later creation makes a new one. Tests of the controller's clients end it between tests.

namespace controller {

void endSpectrometerController();

}  // namespace controller
