// Rows of the document tables turned into objects of the data model, by one table of rules.
#include <climits>
#include <cmath>
#include <optional>
#include <span>

#include "Access.h"
#include "LoadSaveDoc.h"
#include "dao/Recordset.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

using com::Variant;

// Turns the current row of a document table into a new object by walking a table of rules, where a
// rule names the field, the member it fills and the conversion between them. The Read functions
// create the object and pass it to apply, which puts what valueOf returns on the object or leaves
// the X-ray field to applySource. Packed arrays go through the caller's Packer, which keeps one
// engine for its lifetime. The dataset, group and peak readers turn a standard exception into
// false and an empty result; the constraint and annotation readers let it reach the caller.
constexpr long kInvalidUseOfNull = 94;

enum class Kind {
  Text,
  Long,
  Double,
  Date,
  Bool,
  WholeNumber,  // a 32-bit integer that a text must spell exactly
  // The X-ray source: the number a save in place writes, or the text of a satellite group that
  // the serializer's import writes, kept as the dataset's XRayType (the empty text: neither)
  Source,
  Packed,  // unpacked with the element type of the field named by `typeField`
  // Passed on with the type the field holds; a Null stays Null unless the rule gives `nullAs`.
  AsHeld,
  YesText,  // true for the text "Y" in any case, false for anything else and for Null
  Constant  // no field: the member takes `nullAs`
};

// Property means an entry added to the object's "Properties" list under the rule's member name,
// instead of a member set on the object itself.
enum class Target { Member, Property };

struct Rule {
  const char* field;
  const char* member;
  Kind kind;
  // What a Null becomes. Without it a Null raises kInvalidUseOfNull, except for AsHeld, which
  // passes it on, and YesText, which gives false. Source does not look at it, and Constant must
  // have it because valueOf dereferences it unchecked.
  std::optional<Variant> nullAs = std::nullopt;
  Target target = Target::Member;
  // Needed by Packed rules. It names a field of the row, not a member of the object, so it does
  // not matter whether the rule for that field comes earlier or later in the table.
  const char* typeField = nullptr;
  // Read only when this field of the row is Yes (a Null counts as No).
  const char* onlyWhen = nullptr;
};

// Serves only the default case of valueOf; the kinds that fall to VT_EMPTY here are dealt with
// before that case is reached.
VARTYPE typeOf(Kind kind) {
  switch (kind) {
    case Kind::Text: return VT_BSTR;
    case Kind::Long: return VT_I4;
    case Kind::Double: return VT_R8;
    case Kind::Date: return VT_DATE;
    case Kind::Bool: return VT_BOOL;
    default: return VT_EMPTY;
  }
}

Variant converted(const Variant& value, VARTYPE type) {
  Variant result;
  if (FAILED(value.tryChange(type, result))) vb::raise(vb::kTypeMismatch);
  return result;
}

// Goes through a double so that fractions and overflow are seen before the cast. "12" gives 12,
// while "1.5" and 2147483648 raise a type mismatch; a NaN fails too, since it never equals its own
// truncation.
Variant wholeNumber(const Variant& value) {
  const double number = converted(value, VT_R8).dblVal;
  if (number != std::trunc(number) || number < INT32_MIN || number > INT32_MAX) vb::raise(vb::kTypeMismatch);
  return Variant(static_cast<LONG>(number));
}

bool isYes(dao::Recordset& rs, const char* field) {
  const Variant value = rs.Fields(field)->Value();
  return !value.isNull() && converted(value, VT_BOOL).boolVal != VARIANT_FALSE;
}

// The order of the tests matters: a constant has no field to read, and YesText must see a Null
// before the general Null check, which would raise for it.
Variant valueOf(dao::Recordset& rs, const Rule& rule, Packer& packer) {
  if (rule.kind == Kind::Constant) return *rule.nullAs;
  const Variant value = rs.Fields(rule.field)->Value();
  if (rule.kind == Kind::YesText) {
    const bool yes = value.type() == VT_BSTR && (value.toString() == "Y" || value.toString() == "y");
    return Variant(yes);
  }
  if (value.isNull()) {
    if (rule.nullAs) return *rule.nullAs;
    if (rule.kind == Kind::AsHeld) return value;
    vb::raise(kInvalidUseOfNull);
  }
  switch (rule.kind) {
    case Kind::AsHeld: return value;
    case Kind::WholeNumber: return wholeNumber(value);
    case Kind::Packed: return packer.unpack(value, rs.Fields(rule.typeField)->Value());
    default: return converted(value, typeOf(rule.kind));
  }
}

// A number goes to the rule's member as a whole number. Text that spells a whole number is treated
// the same way, other text goes to XRayType, and empty text leaves both members as they were.
void applySource(dao::Recordset& rs, IDispatch* object, const Rule& rule) {
  const Variant value = rs.Fields(rule.field)->Value();
  if (value.isNull()) vb::raise(kInvalidUseOfNull);
  if (value.type() == VT_BSTR) {
    const std::string text = value.toString();
    Variant number;
    if (text.empty()) return;
    // Text such as "abc" or "1.5" goes to XRayType. Text such as "3000000000" is whole, so it
    // passes on to wholeNumber, which raises because it does not fit 32 bits.
    if (FAILED(value.tryChange(VT_R8, number)) || number.dblVal != std::trunc(number.dblVal))
      return com::putProperty(object, "XRayType", value);
  }
  com::putProperty(object, rule.member, wholeNumber(value));
}

// Applies the rules in table order, so when two rules name the same member the later one wins. A
// rule skipped through `onlyWhen` leaves its member as the new object had it, and its field is not
// read, so a Null there does no harm.
void apply(dao::Recordset& rs, IDispatch* object, std::span<const Rule> rules, Packer& packer) {
  com::ComPtr<IDispatch> properties;
  for (const Rule& rule : rules) {
    if (rule.onlyWhen && !isYes(rs, rule.onlyWhen)) continue;
    if (rule.kind == Kind::Source) {
      applySource(rs, object, rule);
      continue;
    }
    const Variant value = valueOf(rs, rule, packer);
    if (rule.target == Target::Member) {
      com::putProperty(object, rule.member, value);
      continue;
    }
    // Fetched at the first rule that needs it and kept for the rest; tables without Property rules
    // never ask the object for the list.
    if (!properties) properties = com::ComPtr<IDispatch>(com::getProperty(object, "Properties").pdispVal);
    com::callMethod(properties.get(), "Add", {Variant(rule.member), value});
  }
}

// These two must stay above the tables. The rules copy them while the file's globals are
// initialised, which happens in order of definition.
const Variant emptyText("");
const Variant zero(0);

// The dataset fields both dataset readers take first, in order.
const Rule datasetHead[] = {
    {"Data", "Data", Kind::Packed, {}, Target::Member, "DataType"},
    {"id", "ID", Kind::Long},
    {"name", "Name", Kind::Text, emptyText},
    {"project name", "ProjectName", Kind::Text},
    {"experiment name", "ExperimentName", Kind::Text},
    {"History", "History", Kind::Text},
    {"comment", "Comment", Kind::Text},
    {"user", "SOperator", Kind::Text},
    {"lbe", "LowBe", Kind::Double},
    {"cbe", "CenterBE", Kind::Double},
    {"StartTime", "StartTime", Kind::Date},
    {"EndTime", "EndTime", Kind::Date},
    {"Res", "Resolution", Kind::Long},
    {"XRayType", "Xray", Kind::Source},
    {"SpotSize", "SpotSize", Kind::Long},
    {"Sig", "Sig", Kind::Bool},
    {"Dither", "Dither", Kind::Bool},
    {"GroupID", "GroupID", Kind::Long},
    {"Hlin", "Hlin", Kind::Bool},
    {"NumScans", "NScans", Kind::Long},
    {"EvStep/dbe", "DBe", Kind::Double},
    {"DataType", "DataType", Kind::Long},
    {"Method", "Method", Kind::Text},
    {"Recipe", "Recipe", Kind::Text, emptyText},
    {"Template", "Template", Kind::Text, emptyText},
    {"scriptlinenum", "ScriptLineNumber", Kind::Long, zero},
    {"Tag", "Tag", Kind::Text, emptyText},
    {"IsScanned", "IsScanned", Kind::Bool},
};
const Rule datasetRegion[] = {{"region", "Region", Kind::Text, emptyText}};
// A Null region becomes "NA" here but empty text in datasetRegion. The difference counts in
// readDataset, which replaces only an empty region.
const Rule rawRegion[] = {{"region", "Region", Kind::Text, Variant("NA")}};
const Rule datasetMiddle[] = {
    {"DwellMs", "DwellMs", Kind::Long},
    {"FGeV", "FGeV", Kind::Double},
    {"DetWidth", "DetWidth", Kind::Double},
    {"Visible", "Visible", Kind::Bool},
    {nullptr, "IsTemp", Kind::Constant, Variant(false)},
};
const Rule datasetTail[] = {
    {"cycle", "Cycle", Kind::Long, zero},
    {"YOffset", "YOffset", Kind::Double},
    {"YScale", "YScale", Kind::Double},
    {"Color", "Color", Kind::AsHeld, zero, Target::Property},
    {"LineStyle", "LineStyle", Kind::AsHeld, zero, Target::Property},
    {"EtchTime", "EtchTime", Kind::AsHeld, zero, Target::Property},
    {"SrcEnergy", "SrcEnergy", Kind::AsHeld, zero, Target::Property},
    {"SenFactorExp", "SensFactorExp", Kind::Double},
    {"xShift", "XShift", Kind::Double, zero},
};
// Recipe is read a second time on purpose of the Null case: datasetHead has made a Null into empty
// text, and this rule then makes it "Not Entered". A recipe held as empty text stays empty. Unlike
// datasetTail, this table reads no YOffset or YScale.
const Rule rawDatasetTail[] = {
    {"cycle", "Cycle", Kind::Long, zero},
    {"Color", "Color", Kind::AsHeld, zero, Target::Property},
    {"LineStyle", "LineStyle", Kind::AsHeld, zero, Target::Property},
    {"EtchTime", "EtchTime", Kind::AsHeld, zero, Target::Property},
    {"xShift", "XShift", Kind::Double, zero},
    {"Recipe", "Recipe", Kind::Text, Variant("Not Entered")},
    {"SrcEnergy", "SrcEnergy", Kind::AsHeld, zero, Target::Property},
    {"SenFactorExp", "SensFactorExp", Kind::Double},
};

// The rules tied to WasFitted match writeGroup, which fills those three fields only for a fitted
// group. Read without the condition, their Nulls would raise and the whole group would be refused.
const Rule groupRules[] = {
    {"compositiongroupid", "ID", Kind::Long},
    {"LowBEIndex", "LowBEIndex", Kind::Long},
    {"MidBEIndex", "MidBEIndex", Kind::Long},
    {"HighBEIndex", "HighBEIndex", Kind::Long},
    {"area", "Area", Kind::Double},
    {"XPSLine", "XPSLine", Kind::AsHeld, emptyText, Target::Property},
    {"MultiFlg", "MultFlag", Kind::Bool},
    {"BackgroundType", "BackgroundType", Kind::Long},
    {"BackgroundDataType", "BackgroundDataType", Kind::Long},
    {"BackgroundYValues", "BackgroundYValues", Kind::Packed, {}, Target::Member, "BackgroundDataType"},
    {"Tag", "Tag", Kind::AsHeld},
    {"NumIterations", "NumIterations", Kind::Long, {}, Target::Member, nullptr, "WasFitted"},
    {"CompositeArray", "CompositeArray", Kind::Packed, {}, Target::Member, "CompositeDataType", "WasFitted"},
    {"Chisquare", "Chisquare", Kind::Double, {}, Target::Member, nullptr, "WasFitted"},
    {"CompositeDataType", "CompositeDataType", Kind::Long},
    {"WasFitted", "WasFitted", Kind::Bool},
};

// The peak's own ID and its group's ID are not in this table, because ReadPeakRecord sets them
// before applying it. EnvelopeArray is read only for a fitted peak, as writePeak stores it only
// then.
const Rule peakRules[] = {
    {"DisplayName", "DisplayName", Kind::Text},
    {"ChemicalID", "ChemicalID", Kind::Text},
    {"Be", "Be", Kind::Double},
    {"IsFitted", "IsFitted", Kind::Bool},
    {"Fwhm", "Fwhm", Kind::Double},
    {"height", "Height", Kind::Double},
    {"area", "Area", Kind::Double},
    {"GaussPct", "GaussPct", Kind::Double},
    {"Sensitivity Factor", "SensitivityFactor", Kind::Double},
    {"AsymmPct", "AsymmPct", Kind::Double},
    {"SrcEnergy", "SrcEnergy", Kind::Double},
    {"CrossSec", "CrossSec", Kind::AsHeld, {}, Target::Property},
    {"SensFactorExponent", "SensFactorExp", Kind::Double},
    {"EnvDataType", "EnvDataType", Kind::Long},
    {"EnvelopeArray", "EnvelopeArray", Kind::Packed, {}, Target::Member, "EnvDataType", "IsFitted"},
    {"Tag", "Tag", Kind::AsHeld},
    {"IsIncluded", "IsIncluded", Kind::YesText},
};

const Rule constraintRules[] = {
    {"constraintid", "ID", Kind::Long},
    {"PkParam", "PkParam", Kind::Long},
    {"IsFixed", "IsFixed", Kind::Bool},
    {"MasterPeakParam", "MasterPeakParam", Kind::Long},
    {"RelationType", "RelationType", Kind::Long},
    {"ConstValue", "ConstValue", Kind::Double},
    {"Tag", "Tag", Kind::AsHeld},
};

// Both Pitch and FontSize go to the FontSize member, and the later rule decides: with Pitch 10 and
// FontSize 12 the annotation gets 12. Neither has a replacement for Null, so both fields must be
// filled.
const Rule annotationRules[] = {
    {"annotationid", "ID", Kind::Long},     {"BeCoord", "BeCoord", Kind::Double},
    {"YCoord", "YCoord", Kind::Long},       {"XOffset", "XOffset", Kind::Double},
    {"YOffset", "YOffset", Kind::Long},     {"Caption", "Caption", Kind::Text, emptyText},
    {"Angle", "Angle", Kind::Long},         {"FontName", "FontName", Kind::Text},
    {"Color", "Color", Kind::Long},         {"Pitch", "FontSize", Kind::Long},
    {"Alignment", "Alignment", Kind::Long}, {"Attrib", "Attribute", Kind::Long},
    {"Tag", "Tag", Kind::AsHeld},           {"annotationtype", "ParentObjectType", Kind::Long},
    {"FontSize", "FontSize", Kind::Long},   {nullptr, "Visible", Kind::Constant, Variant(true)},
};

// Builds the dataset in four passes, because the raw and the processed tables differ only in the
// region and the tail. An error leaves through the exception, and the half-filled object is
// dropped with the local pointer.
com::ComPtr<ISpectrumDataset> readDataset(dao::Recordset& rs, Packer& packer, bool raw) {
  auto dataset = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  IDispatch* target = dataset.get();
  apply(rs, target, datasetHead, packer);
  if (com::getProperty(target, "SOperator").toString().empty())
    com::putProperty(target, "SOperator", Variant("Unknown"));
  apply(rs, target, raw ? std::span<const Rule>(rawRegion) : std::span<const Rule>(datasetRegion), packer);
  if (raw && com::getProperty(target, "Region").toString().empty())
    com::putProperty(target, "Region", converted(com::getProperty(target, "ScriptLineNumber"), VT_BSTR));
  apply(rs, target, datasetMiddle, packer);
  apply(rs, target, raw ? std::span<const Rule>(rawDatasetTail) : std::span<const Rule>(datasetTail), packer);
  return dataset;
}

template <class Read>
bool caught(Read&& read) {
  try {
    read();
    return true;
  } catch (const std::exception&) {
    // Clears the thread's COM error object, so that a later failure is not reported with this
    // one's description.
    SetErrorInfo(0, nullptr);
    return false;
  }
}

}  // namespace

IDataReductionEngine& Packer::engine() {
  // Created on first use, so a Packer that never meets an array never starts the engine.
  if (!engine_) engine_ = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  return *engine_;
}

// The packed value is a string used as a run of bytes, and the data type decides how they are cut
// into elements. Only dtLong and dtDouble are accepted.
Variant Packer::unpack(const Variant& packed, const Variant& dataType) {
  if (packed.isNull() || dataType.isNull()) vb::raise(kInvalidUseOfNull);
  const LONG type = converted(dataType, VT_I4).lVal;
  if (type != dtLong && type != dtDouble) vb::raise(vb::kTypeMismatch);
  const VARTYPE element = type == dtDouble ? VT_R8 : VT_I4;
  const Variant bytes = converted(packed, VT_BSTR);
  const std::size_t size = SysStringByteLen(bytes.bstrVal);
  // The length is counted in bytes and must be a whole number of elements: 24 bytes pass for
  // either type, 20 bytes pass for Long but not for Double. An empty string is refused, so a
  // dataset without data cannot be read.
  if (size == 0 || size % (element == VT_R8 ? 8 : 4) != 0) vb::raise(vb::kTypeMismatch);
  SAFEARRAY* values = nullptr;
  COM_CHECK(engine().DAOToArray(bytes.bstrVal, element, &values));
  if (!values) vb::raise(vb::kTypeMismatch);
  return Variant::fromArray(values);
}

Variant Packer::pack(const Variant& values) {
  // The engine takes a pointer it could write through, so it is given a copy and not the caller's
  // constant value.
  Variant copy(values);
  com::Bstr packed;
  COM_CHECK(engine().ArrayToDAO(&copy, packed.out()));
  return Variant(packed);
}

// The caller's pointer is emptied first and filled last. If the row cannot be read, nothing is
// added to the document; if the adding fails, the caller still gets no dataset.
bool ReadDatasetRecord(dao::Recordset& rs, com::ComPtr<ISpectrumDataset>& dataset, IEDoc& doc, Packer& packer) {
  dataset.reset();
  return caught([&] {
    auto read = readDataset(rs, packer, false);
    COM_CHECK(getObject(&doc, &IEDoc::get_Datasets)->Add(read.get()));
    dataset = read;
  });
}

// Leaves the document alone: adding the dataset to one is up to the caller.
bool ReadRawDatasetRecord(dao::Recordset& rs, com::ComPtr<ISpectrumDataset>& dataset, Packer& packer) {
  dataset.reset();
  return caught([&] { dataset = readDataset(rs, packer, true); });
}

bool ReadCompGroupRecord(dao::Recordset& rs, com::ComPtr<ICompositionGroup>& group, Packer& packer) {
  group.reset();
  return caught([&] {
    auto read = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
    apply(rs, read.get(), groupRules, packer);
    group = read;
  });
}

bool ReadPeakRecord(dao::Recordset& rs, com::ComPtr<IPeak>& peak, ICompositionGroup& group, Packer& packer) {
  peak.reset();
  return caught([&] {
    auto read = com::createObject<IPeak>("Spectrel.Peak");
    com::putProperty(read.get(), "ID", converted(rs.Fields("PeakID")->Value(), VT_I4));
    // The group ID comes from the group object and not from the row, so the group must have been
    // read, or given its ID, before its peaks.
    COM_CHECK(read->put_PeakGroupID(get(&group, &ICompositionGroup::get_ID)));
    apply(rs, read.get(), peakRules, packer);
    peak = read;
  });
}

// Errors are not caught here, so the result is true whenever the function returns. The caller's
// pointer is replaced only after the whole row has been read.
bool ReadConstraintRecord(dao::Recordset& rs, com::ComPtr<IPeakFitConstraint>& constraint, Packer& packer) {
  auto read = com::createObject<IPeakFitConstraint>("Spectrel.PeakFitConstraint");
  apply(rs, read.get(), constraintRules, packer);
  constraint = read;
  return true;
}

bool ReadAnnotationRecord(dao::Recordset& rs, com::ComPtr<IAnnotation>& annotation, Packer& packer) {
  auto read = com::createObject<IAnnotation>("Spectrel.Annotation");
  apply(rs, read.get(), annotationRules, packer);
  annotation = read;
  return true;
}

}  // namespace viewer
