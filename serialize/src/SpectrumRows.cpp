#include "SpectrumRows.h"

#include <optional>

#include "schema/MdbUtils.h"
#include "PropertyAccess.h"

namespace serialize {
namespace {

using com::Variant;

// Fields read first, in the order a spectrum takes them.
const Column leadingColumns[] = {
    {"Data", "Data", packedCounts, {}},           {"id", "ID", VT_I4, {}},
    {"Project Name", "ProjectName", VT_BSTR, {}}, {"experiment name", "ExperimentName", VT_BSTR, {}},
    {"History", "History", VT_BSTR, {}},          {"User", "SOperator", VT_BSTR, {}}};

// Fields that hold one member of the spectrum as it stands.
const Column columns[] = {{"name", "Name", VT_BSTR, Variant("")},
                          {"Comment", "Comment", VT_BSTR, {}},
                          {"lbe", "LowBe", VT_R8, {}},
                          {"cbe", "CenterBE", VT_R8, {}},
                          {"StartTime", "StartTime", VT_DATE, {}},
                          {"EndTime", "EndTime", VT_DATE, {}},
                          {"res", "Resolution", VT_I4, {}},
                          {"XRayType", "XRayType", VT_BSTR, Variant("")},
                          {"Xray", "Xray", VT_I4, Variant(0)},
                          {"SpotSize", "SpotSize", VT_I4, {}},
                          {"Sig", "Sig", VT_BOOL, {}},
                          {"Dither", "Dither", VT_BOOL, {}},
                          {"GroupID", "GroupID", VT_I4, {}},
                          {"Hlin", "Hlin", VT_BOOL, {}},
                          {"NumScans", "NScans", VT_I4, {}},
                          {"EvStep/dbe", "DBe", VT_R8, {}},
                          {"DataType", "DataType", VT_I4, {}},
                          {"Method", "Method", VT_BSTR, {}},
                          {"Template", "Template", VT_BSTR, Variant("")},
                          {"scriptlinenum", "ScriptLineNumber", VT_I4, {}},
                          {"IsScanned", "IsScanned", VT_BOOL, {}},
                          {"DwellMs", "DwellMs", VT_I4, {}},
                          {"FGeV", "FGeV", VT_R8, {}},
                          {"DetWidth", "DetWidth", VT_R8, {}},
                          {"Visible", "Visible", VT_BOOL, {}},
                          {"Cycle", "Cycle", VT_I4, Variant(0)},
                          {"YOffset", "YOffset", VT_R8, {}},
                          {"YScale", "YScale", VT_R8, {}},
                          {"BEShift", "BEShift", VT_R8, {}},
                          {"SenFactorExp", "SensFactorExp", VT_R8, Variant(0.7)},
                          {"XShift", "XShift", VT_R8, Variant(0.0)}};

// An annotation row: its key, the fields the writer sets, then those it leaves; the font
// size is read twice, "FontSize" last.
const Column annotationKeyColumns[] = {{"annotationid", "ID", VT_I4, {}}};
const Column annotationColumns[] = {{"BeCoord", "BeCoord", VT_R8, {}},
                                    {"YCoord", "YCoord", VT_I4, {}},
                                    {"XOffset", "XOffset", VT_R8, {}},
                                    {"YOffset", "YOffset", VT_I4, {}},
                                    {"Caption", "Caption", VT_BSTR, Variant("")},
                                    {"Angle", "Angle", VT_I4, {}},
                                    {"FontName", "FontName", VT_BSTR, {}},
                                    {"Color", "Color", VT_I4, {}},
                                    {"Pitch", "FontSize", VT_I4, {}},
                                    {"Alignment", "Alignment", VT_I4, {}},
                                    {"Attrib", "Attribute", VT_I4, {}}};
const Column annotationReadOnlyColumns[] = {{"Tag", "Tag", VT_EMPTY, Variant::null()},
                                            {"annotationtype", "ParentObjectType", VT_I4, {}}};
const Column annotationFontColumns[] = {{"FontSize", "FontSize", VT_I4, {}}};

// Texts that the writers store with stand-ins for the empty text.
const Column textColumns[] = {{"Recipe", "Recipe", VT_BSTR, Variant("")},
                              {"region", "Region", VT_BSTR, Variant("")},
                              {"Tag", "Tag", VT_BSTR, Variant("")}};

// The members of the extended interface.
const Column extendedColumns[] = {{"SatelliteSubtracted", "SatelliteSubtracted", VT_BOOL, Variant(false)},
                                  {"SpotType", "SpotType", VT_I4, Variant(0)}};

// Members stored but not read back: the dataset derives them from its counts.
const Column derivedColumns[] = {{"ww", "WindowWidth", VT_R8, {}}, {"npts", "Npts", VT_I4, {}}};

// Spectrum properties kept in fields of their own, with their value when absent.
struct PropertyColumn {
  // Names both the field of the row and the entry in the property list.
  const char* name;
  // Serves both ways: written when the property is absent, and given to the property when the
  // field is Null.
  Variant fallback;
  // The type a value is changed to before it is stored; VT_EMPTY stores it as it comes. An absent
  // EtchTime, for example, goes from the number 0 to the date 0. Reading makes no change back.
  VARTYPE stored;
};
const PropertyColumn propertyColumns[] = {{"Color", Variant(0), VT_I4},
                                          {"LineStyle", Variant(0), VT_I4},
                                          {"EtchTime", Variant(0), VT_DATE},
                                          {"SrcEnergy", Variant(1487), VT_EMPTY}};

Variant member(ISpectrumDataset& spectrum, const char* name) { return com::getProperty(&spectrum, name); }
std::string text(ISpectrumDataset& spectrum, const char* name) { return member(spectrum, name).toString(); }

Variant fieldValue(dao::Recordset& rs, const char* name) { return rs.Fields(name)->Value(); }

}  // namespace

void WriteSpectrumFields(dao::Recordset& rs, ISpectrumDataset& spectrum, Packer& packer) {
  WriteMembers<ISpectrumDataset, columns>(rs, &spectrum, packer);
  WriteMembers<ISpectrumDataset, derivedColumns>(rs, &spectrum, packer);
  // Data appears only in the array used for reading, so its packed form is written here by hand.
  rs.Fields("Data")->Value(packer.pack(member(spectrum, "Data")));
  std::string region = text(spectrum, "Region");
  rs.Fields("region")->Value(region.empty() ? member(spectrum, "ScriptLineNumber") : Variant(region));
  std::string recipe = text(spectrum, "Recipe");
  rs.Fields("Recipe")->Value(Variant(recipe.empty() ? std::string("Not Entered") : recipe));
  auto properties = PropertiesOf(spectrum);
  for (const auto& p : propertyColumns) {
    Variant value = GetPropertyOr(properties.get(), p.name, p.fallback);
    rs.Fields(p.name)->Value(p.stored == VT_EMPTY ? value : value.changedTo(p.stored));
  }
  // Without the extended interface these fields are not touched, so the row keeps what it already
  // holds there.
  if (auto extended = AsSpectrumDataset2(&spectrum))
    WriteMembers<ISpectrumDataset2, extendedColumns>(rs, extended.get(), packer);
}

com::ComPtr<ISpectrumDataset> ReadSpectrum(dao::Recordset& rs, Packer& packer) {
  // The leading fields go in before all others, and the array's order counts: the counts come
  // first, then the key.
  auto spectrum = ReadNew<ISpectrumDataset>("Spectrel.SpectrumDataset", rs, leadingColumns, packer);
  IDispatch* target = spectrum.get();
  ReadColumns(rs, target, columns, packer);
  ReadColumns(rs, target, textColumns, packer);
  com::putProperty(target, "IsTemp", Variant(false));
  auto properties = PropertiesOf(*spectrum);
  for (const auto& p : propertyColumns) {
    Variant value = fieldValue(rs, p.name);
    // Puts the entry in the list even for a Null field, so a spectrum read here has all the
    // properties in the array. A failing Add raises, where SetProperty would only return false.
    COM_CHECK(properties->Add(com::Bstr(p.name), value.isNull() ? p.fallback : value));
  }
  if (auto extended = AsSpectrumDataset2(spectrum.get())) ReadColumns(rs, extended.get(), extendedColumns, packer);
  return spectrum;
}

com::ComPtr<IAnnotation> ReadAnnotation(dao::Recordset& rs, Packer& packer) {
  auto annotation = ReadNew<IAnnotation>("Spectrel.Annotation", rs, annotationKeyColumns, packer);
  // The arrays have 11, 2 and 1 entries and so differ in type; spans give the list one type to
  // loop over. The font array must stay last: "Pitch" sets FontSize too, and the "FontSize" field
  // is meant to have the final word.
  for (auto table : {std::span<const Column>(annotationColumns), std::span<const Column>(annotationReadOnlyColumns),
                     std::span<const Column>(annotationFontColumns)})
    ReadColumns(rs, annotation.get(), table, packer);
  return annotation;
}

// Stores the one FontSize member in two fields, so a size of 12 goes into both "Pitch" and
// "FontSize". The parent's key, "Tag" and "annotationtype" are not set here and remain the
// caller's task.
void WriteAnnotationFields(dao::Recordset& rs, IDispatch* annotation, Packer& packer) {
  WriteMembers<IAnnotation, annotationColumns>(rs, annotation, packer);
  WriteMembers<IAnnotation, annotationFontColumns>(rs, annotation, packer);
}

}  // namespace serialize
