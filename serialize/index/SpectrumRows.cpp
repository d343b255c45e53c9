/*
 * Writes a spectrum's values into a dataset row and builds spectra and annotations from rows. One
 * column table serves both directions, so a line added to it is stored by WriteSpectrumFields and
 * expected by ReadSpectrum. Counts, texts with a substitute and property list entries need more
 * than a copy and are handled around that table. The writers only set fields: the caller opens the
 * row beforehand and saves it afterwards. Packer converts count arrays to their stored form and
 * back.
 */
#include "SpectrumRows.h"

#include <optional>

#include "MdbUtils.h"
#include "PropertyAccess.h"
#include "dao/JetError.h"

namespace serialize {
namespace {

using com::Variant;

// A field that holds one member of the spectrum as it stands; without a fallback a Null
// in it fails the load.
struct Column {
  const char* field;
  const char* member;
  // Used on reading only: the value is converted to this type before it is put on the member.
  // VT_EMPTY passes it on as it is, without the check for Null.
  VARTYPE type;
  // No fallback differs from a fallback of Null: the first makes a Null an error, the second lets
  // it through, as for an annotation's "Tag".
  std::optional<Variant> fallback;
};

// A Null in "SenFactorExp" is read as 0.7, while a Null in "lbe" fails the load. Giving a column a
// fallback is therefore what lets rows without that value be read.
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

// An annotation row; the font size is read twice, "FontSize" last.
const Column annotationColumns[] = {{"annotationid", "ID", VT_I4, {}},
                                    {"BeCoord", "BeCoord", VT_R8, {}},
                                    {"YCoord", "YCoord", VT_I4, {}},
                                    {"XOffset", "XOffset", VT_R8, {}},
                                    {"YOffset", "YOffset", VT_I4, {}},
                                    {"Caption", "Caption", VT_BSTR, Variant("")},
                                    {"Angle", "Angle", VT_I4, {}},
                                    {"FontName", "FontName", VT_BSTR, {}},
                                    {"Color", "Color", VT_I4, {}},
                                    {"Pitch", "FontSize", VT_I4, {}},
                                    {"Alignment", "Alignment", VT_I4, {}},
                                    {"Attrib", "Attribute", VT_I4, {}},
                                    {"Tag", "Tag", VT_EMPTY, Variant::null()},
                                    {"annotationtype", "ParentObjectType", VT_I4, {}},
                                    {"FontSize", "FontSize", VT_I4, {}}};

// Members stored but not read back: the dataset derives them from its counts.
const Column derivedColumns[] = {{"ww", "WindowWidth", VT_R8, {}}, {"npts", "Npts", VT_I4, {}}};

// Spectrum properties kept in fields of their own, with their value when absent.
struct PropertyColumn {
  const char* name;
  Variant fallback;
  // The type the value is converted to on writing; VT_EMPTY stores it in the type it has. Reading
  // does not convert.
  VARTYPE stored;
};
// Each name is both the field and the entry in the property list, so the two cannot be renamed
// apart. A spectrum without these entries is stored with color 0 and source energy 1487.
const PropertyColumn propertyColumns[] = {{"Color", Variant(0), VT_I4},
                                          {"LineStyle", Variant(0), VT_I4},
                                          {"EtchTime", Variant(0), VT_DATE},
                                          {"SrcEnergy", Variant(1487), VT_EMPTY}};

Variant member(ISpectrumDataset& spectrum, const char* name) { return com::getProperty(&spectrum, name); }
std::string text(ISpectrumDataset& spectrum, const char* name) { return member(spectrum, name).toString(); }

Variant fieldValue(dao::Recordset& rs, const char* name) { return rs.Fields(name)->Value(); }

// Raises Jet's own error for a Null, so that it does not reach a conversion; any other value
// passes unchanged.
Variant required(const Variant& value) {
  if (value.isNull()) dao::throwJetError(dao::jetInvalidUseOfNull);
  return value;
}

// Each column's field into its member: its fallback for a Null, converted unless stored as is.
template <std::size_t N>
void readColumns(dao::Recordset& rs, IDispatch* target, const Column (&table)[N]) {
  // The table's order counts where two fields share a member: with 10 in "Pitch" and 12 in
  // "FontSize" an annotation ends up with 12.
  for (const auto& c : table) {
    Variant value = fieldValue(rs, c.field);
    if (value.isNull() && c.fallback) value = *c.fallback;
    // The fallback has been applied by now, so required fails only for a column without one. A
    // Null "Cycle" has become 0 and passes; a Null "YScale" raises.
    com::putProperty(target, c.member, c.type == VT_EMPTY ? value : required(value).changedTo(c.type));
  }
}

}  // namespace

IDataReductionEngine& Packer::engine() {
  if (!engine_) engine_ = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  return *engine_;
}

Variant Packer::pack(const Variant& values) {
  // ArrayToDAO takes a pointer to a VARIANT it may change, so it works on a copy and the caller's
  // value stays as it was.
  Variant copy(values);
  com::Bstr packed;
  COM_CHECK(engine().ArrayToDAO(&copy, packed.out()));
  return Variant(packed);
}

// A Null raises, so a caller whose field may be unset has to test it first.
Variant Packer::unpack(const Variant& packed) {
  com::Bstr bytes(required(packed).changedTo(VT_BSTR).bstrVal);
  SAFEARRAY* values = nullptr;
  // Asks for 32-bit integers, whatever type the array had when it was packed.
  COM_CHECK(engine().DAOToArray(bytes.get(), VT_I4, &values));
  return Variant::fromArray(values);
}

// Sets neither the id, the project and experiment names, the history nor the user. ReadSpectrum
// requires these, so the caller has to see to them.
void WriteSpectrumFields(dao::Recordset& rs, ISpectrumDataset& spectrum, Packer& packer) {
  for (const auto& c : columns) rs.Fields(c.field)->Value(member(spectrum, c.member));
  for (const auto& c : derivedColumns) rs.Fields(c.field)->Value(member(spectrum, c.member));
  rs.Fields("Data")->Value(packer.pack(member(spectrum, "Data")));
  std::string region = text(spectrum, "Region");
  rs.Fields("region")->Value(region.empty() ? member(spectrum, "ScriptLineNumber") : Variant(region));
  std::string recipe = text(spectrum, "Recipe");
  // The substitute is stored as ordinary text, so such a spectrum has the recipe "Not Entered"
  // after it is read back.
  rs.Fields("Recipe")->Value(Variant(recipe.empty() ? std::string("Not Entered") : recipe));
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(spectrum.get_Properties(properties.out()));
  for (const auto& p : propertyColumns) {
    Variant value = GetPropertyOr(properties.get(), p.name, p.fallback);
    // Conversion gives the field a fixed type whatever the client put in the list; an absent
    // "EtchTime" is stored as the date value 0.
    rs.Fields(p.name)->Value(p.stored == VT_EMPTY ? value : value.changedTo(p.stored));
  }
}

void WriteExtendedSpectrumFields(dao::Recordset& rs, ISpectrumDataset& spectrum) {
  auto extended = AsSpectrumDataset2(&spectrum);
  // A spectrum without the extended interface leaves both fields untouched, and ReadSpectrum
  // replaces the Nulls this can leave.
  if (!extended) return;
  rs.Fields("SatelliteSubtracted")->Value(member(*extended, "SatelliteSubtracted"));
  rs.Fields("SpotType")->Value(member(*extended, "SpotType"));
}

com::ComPtr<ISpectrumDataset> ReadSpectrum(dao::Recordset& rs, Packer& packer) {
  auto spectrum = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  IDispatch* target = spectrum.get();
  com::putProperty(target, "Data", packer.unpack(fieldValue(rs, "Data")));
  com::putProperty(target, "ID", Variant(required(fieldValue(rs, "id")).toLong()));
  com::putProperty(target, "ProjectName", required(fieldValue(rs, "Project Name")).changedTo(VT_BSTR));
  com::putProperty(target, "ExperimentName", required(fieldValue(rs, "experiment name")).changedTo(VT_BSTR));
  com::putProperty(target, "History", required(fieldValue(rs, "History")).changedTo(VT_BSTR));
  com::putProperty(target, "SOperator", required(fieldValue(rs, "User")).changedTo(VT_BSTR));
  readColumns(rs, target, columns);
  for (const char* name : {"Recipe", "region", "Tag"}) {
    Variant value = fieldValue(rs, name);
    // Only "region" is spelled differently as a member. The comparison goes through std::string so
    // that the characters are compared and not the pointers.
    com::putProperty(target, name == std::string("region") ? "Region" : name,
                     value.isNull() ? Variant("") : value.changedTo(VT_BSTR));
  }
  com::putProperty(target, "IsTemp", Variant(false));
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(spectrum->get_Properties(properties.out()));
  for (const auto& p : propertyColumns) {
    Variant value = fieldValue(rs, p.name);
    // A Null gets the same fallback that writing uses for an absent entry, so a missing source
    // energy is 1487 either way.
    COM_CHECK(properties->Add(com::Bstr(p.name), value.isNull() ? p.fallback : value));
  }
  // The two fields are looked up only when the new object has the extended interface. A Null, as
  // left by a spectrum without it, becomes false and 0.
  if (auto extended = AsSpectrumDataset2(spectrum.get())) {
    Variant subtracted = fieldValue(rs, "SatelliteSubtracted");
    Variant spotType = fieldValue(rs, "SpotType");
    com::putProperty(extended.get(), "SatelliteSubtracted", subtracted.isNull() ? Variant(false) : subtracted);
    com::putProperty(extended.get(), "SpotType", spotType.isNull() ? Variant(0) : spotType.changedTo(VT_I4));
  }
  return spectrum;
}

// A Null is accepted in "Caption" and "Tag" only; in any other column it raises. The kind of owner
// that writeAnnotation stored comes back as ParentObjectType, but the parent key is not put on the
// annotation.
com::ComPtr<IAnnotation> ReadAnnotation(dao::Recordset& rs) {
  auto annotation = com::createObject<IAnnotation>("Spectrel.Annotation");
  readColumns(rs, annotation.get(), annotationColumns);
  return annotation;
}

}  // namespace serialize
