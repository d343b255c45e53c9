#pragma once
#include "SqlValue.h"
#include "com/Variant.h"
#include "dao/Constants.h"

namespace dao {

// A stored value as the field of this type gives it: Yes/No as a Boolean, dates as
// DATE, binary data as a BSTR of raw bytes. An unknown type reads by storage class.
com::Variant toVariant(SqlView value, DataTypeEnum type, bool typeKnown = true);

// A value converted for a field of this type; conversion failures raise the Jet errors.
SqlValue toStored(const VARIANT& value, DataTypeEnum type);

// A value bound as it is, for a parameter that declares no type.
SqlValue toStoredAsIs(const VARIANT& value);

}  // namespace dao
