#pragma once
#include <memory>

#include "Catalog.h"
#include "dao/Collection.h"
#include "dao/Property.h"

namespace dao {

class DatabaseCore;

// Makes a Properties collection read, append, delete and store its values through the
// catalog of a database, for the object named by owner.
void bindProperties(Collection<Property>& properties, std::shared_ptr<DatabaseCore> core, PropertyOwner owner);

}  // namespace dao
