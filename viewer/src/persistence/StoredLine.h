#pragma once
// A project database keeps an identified peak's line only as its ChemicalID (the row of the
// line table) and its "XPSLine": the "AtomID" that element identification wrote beside them is
// made again from that row when the peak comes back.
#include "com/Variant.h"
#include "interfaces/Spectrel.h"

namespace viewer {

// Gives the peak the "AtomID" of the line table row its ChemicalID names, when it has none.
void RestoreAtomId(IPeak* peak, const VARIANT& lineTable);

}  // namespace viewer
