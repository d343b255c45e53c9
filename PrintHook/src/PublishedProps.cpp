/*
 * Lists the properties read from the viewer as constant data: for each a kind, the declared type
 * name and the name it is read by. FillSpectrumData walks the table in order and converts each
 * value by its kind.
 */
#include "layoutor/PublishedProps.h"

namespace layoutor {

namespace {
// The kind picks the conversion, not the type name: "short" and "int" share one kind, and
// "TDateTime" is handled as a floating-point number.
constexpr PropKind I = PropKind::Integer, B = PropKind::Boolean, F = PropKind::Float, S = PropKind::WideString;
}  // namespace

// An entry's index plus one is its sheet row, so "ccycle" lands in row 1, and inserting or
// reordering entries moves the cells behind the defined names.
const std::array<PublishedProp, kPublishedPropCount> PublishedProps{{
    {I, "short", "ccycle"},
    {F, "double", "CenterBE"},
    {S, "WideString", "comment"},
    {I, "short", "cycle"},
    {B, "bool", "DefaultsSet"},
    {F, "double", "DetWidth"},
    {S, "WideString", "Dither"},
    {S, "WideString", "DocDescription"},
    {S, "WideString", "DocName"},
    {F, "double", "DwellMs"},
    {F, "TDateTime", "EtchTime"},
    {F, "double", "EvStep"},
    {S, "WideString", "experiment"},
    {S, "WideString", "ExperimentName"},
    {S, "WideString", "GCElement"},
    {S, "WideString", "Gmode"},
    {S, "WideString", "Hlin"},
    {B, "bool", "IsScanned"},
    {F, "double", "LowBE"},
    {F, "double", "MarkerLine"},
    {S, "WideString", "Method"},
    {B, "bool", "noHeader"},
    {I, "short", "nPts"},
    {I, "int", "NScans"},
    {S, "WideString", "project"},
    {S, "WideString", "Recipe"},
    {S, "WideString", "Region"},
    {S, "WideString", "RegName"},
    {I, "int", "Resolution"},
    {B, "bool", "ScanVisible"},
    {I, "short", "ScriptLineNumber"},
    {S, "WideString", "SDateAquired"},
    {S, "WideString", "SFunction"},
    {S, "WideString", "Sig"},
    {S, "WideString", "SOperator"},
    {S, "WideString", "Spectrum"},
    {I, "int", "SpotSize"},
    {F, "double", "SrcEnergy"},
    {F, "TDateTime", "StartTime"},
    {F, "double", "WindowWidth"},
    {S, "WideString", "Xray"},
}};

}  // namespace layoutor
