/*
 * Connects a property collection to a database catalog through three hooks for append, delete and
 * load. The hooks hold their own copy of owner, so a renamed owner has to be bound again.
 */
#include "PropertyBinding.h"

#include "DatabaseCore.h"
#include "ValueConvert.h"

namespace dao {

void bindProperties(Collection<Property>& properties, std::shared_ptr<DatabaseCore> core, PropertyOwner owner) {
  auto store = [core, owner](const Property& p) {
    core->catalog().setProperty(owner, {p.Name(), p.Type(), toStored(p.Value(), p.Type())});
  };
  auto load = [core, owner, store] {
    std::vector<std::shared_ptr<Property>> items;
    for (const PropertyInfo& info : core->catalog().properties(owner)) {
      auto p = std::make_shared<Property>(info.name, info.type, toVariant(info.value.view(), info.type));
      p->setStore(store);
      items.push_back(std::move(p));
    }
    return items;
  };
  properties.setHooks(
      [store](Property& p) {
        // Written before the store is attached, so a property whose write throws stays unattached.
        store(p);
        p.setStore(store);
      },
      [core, owner](Property& p) { core->catalog().dropProperty(owner, p.Name()); }, load);
  properties.setNotFoundError(jetPropertyNotFound);
}

}  // namespace dao
