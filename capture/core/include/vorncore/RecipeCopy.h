#pragma once
// Copies a recipe with its script rows, field by field name, from one project database to
// another (or within one).
#include <optional>

#include "com/Variant.h"
#include "dao/Database.h"

namespace vorncore {

// Adds to `target` the recipe row `sourceId` of `source`, under `category` when given (else its
// own), and the script rows that point to it, re-linked to the new row; all in one transaction
// of `target`. The new recipe's ID, or none when `source` holds no such recipe. Fields that the
// target's rows lack are passed over. Throws, with nothing added, when a row cannot be stored.
std::optional<com::Variant> CopyRecipe(dao::Database& source, dao::Database& target, const com::Variant& sourceId,
                                       const std::optional<com::Variant>& category = std::nullopt);

}  // namespace vorncore
