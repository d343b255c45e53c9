/*
 * Registers the three classes under their ProgIDs and walks automation collections for the other
 * units. Creation by ProgID and the exported entry points go through the one module object of
 * serverModule.
 */
#include "TabulonModule.h"

#include "ColHeaderTags.h"
#include "CompTable.h"
#include "Generator.h"
#include "vb/Errors.h"

namespace tabulon {
namespace {

// Created with the library, so that creation by ProgID finds the classes once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace

com::ServerModule& serverModule() {
  // A local static is built on the first call, so it is ready even when another static initializer
  // asks for it.
  static com::ServerModule module(
      {"Tabulon", LIBID_Tabulon, 1, 0},
      {{CLSID_Generator, kGeneratorProgId, "Writes the composition report of a depth profile",
        com::aggregatableCreator<TGeneratorImpl>()},
       {CLSID_CompTable, kCompTableProgId, "One cycle's composition table", com::aggregatableCreator<TCompTableImpl>()},
       {CLSID_ColHeaderTags, kColHeaderTagsProgId, "The columns of a composition table by tag",
        com::aggregatableCreator<TColHeaderTagsImpl>()}});
  return module;
}

void forEachItem(IDispatch* collection, const std::function<void(const com::Variant&)>& body) {
  if (!collection) vb::raise(vb::kObjectNotSet);
  DISPPARAMS none{};
  com::Variant enumerator;
  // DISPID_NEWENUM is the standard member through which automation collections hand out their
  // enumerator.
  COM_CHECK(collection->Invoke(DISPID_NEWENUM, GUID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &enumerator,
                               nullptr, nullptr));
  auto items = itemAs<IEnumVARIANT>(enumerator);
  for (;;) {
    // A new Variant each round, so the previous item is released before the next is fetched.
    com::Variant item;
    ULONG fetched = 0;
    if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) return;
    body(item);
  }
}

}  // namespace tabulon

TARNEX_SERVER_EXPORTS(tabulon::serverModule)
