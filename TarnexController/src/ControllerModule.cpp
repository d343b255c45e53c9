#include "ControllerModule.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "ui/FailedCheck.h"

namespace controller {

com::ServerModule& serverModule() {
  static com::ServerModule module({"TarnexController", LIBID_TarnexController, 1, 0}, {});
  return module;
}

const std::string& progIdOf(REFCLSID clsid) {
  static const std::string none;
  for (const auto& entry : serverModule().classes()) {
    if (entry.clsid == clsid) return entry.progId;
  }
  return none;
}

ClassRegistration::ClassRegistration(REFCLSID clsid, com::Creator create) {
  for (const auto& decl : TarnexController_coclasses) {
    if (decl.clsid != clsid) continue;
    com::ClassEntry entry;
    entry.clsid = clsid;
    entry.progId = std::string("TarnexController.") + decl.name;
    entry.description = decl.helpString;
    entry.create = std::move(create);
    serverModule().addClass(std::move(entry));
  }
}

HRESULT hrCheck(HRESULT hr, const char* call, const char* file, int line) {
  if (SUCCEEDED(hr)) return hr;
  const std::string message = com::systemMessage(hr);
  char text[512];
  if (message.empty()) {
    std::snprintf(text, sizeof text, "(%s) Error: %lX (%ld)", call,
                  static_cast<unsigned long>(static_cast<std::uint32_t>(hr)), static_cast<long>(hr));
  } else {
    std::snprintf(text, sizeof text, "'%s': %s", call, message.c_str());
  }
  ui::failedCheck(text, std::filesystem::path(file).stem().c_str(), line);
  return hr;
}

}  // namespace controller

TARNEX_SERVER_EXPORTS(controller::serverModule)
