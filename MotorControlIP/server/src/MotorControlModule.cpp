/*
 * Builds the one module object that ties the type library to its three creatable classes, and
 * holds the axis check those classes share. A namespace-scope reference asks for the module while
 * the library loads, so the class table exists before a client creates anything.
 */
#include "MotorControlModule.h"

#include "MotorAxisStatusImpl.h"
#include "MotorVelocityControllerImpl.h"
#include "TarnexMotorControlImpl.h"

namespace motorcontrol {
namespace {

// Created with the library, so that creation by ProgID finds the classes once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace

// The function-local static is built on the first call, so initializers elsewhere may call this in
// whatever order they run.
com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"TarnexMotorControlLib", LIBID_TarnexMotorControlLib, 1, 0},
      {{CLSID_TarnexMotorControl, kMotorControlProgId, "Tarnex stage motor controller",
        com::aggregatableCreator<TTarnexMotorControlImpl>()},
       {CLSID_MotorVelocityController, kVelocityControllerProgId, "Controls motor velocities as per joystick driven",
        com::aggregatableCreator<TMotorVelocityControllerImpl>()},
       {CLSID_MotorAxisStatus, kAxisStatusProgId, "", com::aggregatableCreator<TMotorAxisStatusImpl>()}});
  return module;
}

void checkAxisIndex(long axis) {
  if (axis < 0 || axis > 3) com::fail(E_INVALIDARG);
}

}  // namespace motorcontrol

TARNEX_SERVER_EXPORTS(motorcontrol::serverModule)
