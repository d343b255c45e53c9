// The component server of the project database library: its classes and their registration.
#include "BrowserControls.h"
#include "DocSerializerObject.h"
#include "MdbIndexObject.h"
#include "VeltraneObject.h"
#include "com/Module.h"

namespace serialize {
namespace {

std::vector<com::ClassEntry> classes() {
  std::vector<com::ClassEntry> all{
      {CLSID_MdbIndex, "Serdalon.MdbIndex", Serdalon_coclasses[0].helpString, com::plainCreator<MdbIndexObject>()},
      {CLSID_EDocSerializer2, "Serdalon.EDocSerializer2", "Saves documents into a project database and loads them back",
       com::plainCreator<DocSerializerObject>()},
      {CLSID_Veltrane, "Serdalon.Veltrane", "The secured workspace through which project databases are opened",
       com::plainCreator<VeltraneObject>()}};
  for (auto& control : browserClasses()) all.push_back(std::move(control));
  return all;
}

com::ServerModule& serverModule() {
  static com::ServerModule module({"Serdalon", LIBID_Serdalon, 1, 0}, classes());
  return module;
}

// Created with the library, so that creation by ProgID finds the classes once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace
}  // namespace serialize

TARNEX_SERVER_EXPORTS(serialize::serverModule)
