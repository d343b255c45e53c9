#pragma once
// The 832 built-in rows, made at build time from data/scofield.csv.
#include "xsectacore/ScEntry.h"

const TScEntries& ScBuiltinTable();
