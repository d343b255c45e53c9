// The header of the current spectrum: thin forwards to the dataset, each with the empty
// value of its type without a current spectrum, and trapped or passed-on failures.
#include "Access.h"
#include "ViewCtlObject.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vb/Errors.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

using Dataset = ISpectrumDataset;

// Raises 10505 and never returns, so callers may use current_ right after the check without a
// branch of their own.
[[noreturn]] void noSpectrum() { throw com::vbError(10505, "Plotwise", "No Spectrum is currently defined."); }

// The value read, or the empty value when reading fails.
template <class T, class Read>
T trapped(T empty, Read&& read) {
  try {
    // Only exceptions derived from std::exception become the empty value; anything else thrown
    // goes on to the caller.
    return read();
  } catch (const std::exception&) {
    // The failure ends here, so the thread's COM error object is cleared; otherwise its
    // description could be picked up by a later, unrelated error.
    SetErrorInfo(0, nullptr);
    return empty;
  }
}

// A COM getter hands its caller a BSTR to free, so the raw string goes straight into an owning
// Bstr. The property comes as a member pointer, which lets one helper serve the different text
// getters.
com::Bstr text(Dataset* spectrum, HRESULT (Dataset::*property)(BSTR*)) {
  return com::Bstr::attach(get(spectrum, property));
}

// The two words are ones that flagOf accepts, so a text read from a flag can be written back
// unchanged.
com::Bstr flagText(bool value) { return com::Bstr(value ? "True" : "False"); }

// "True" or "False" in any letter case, or a number (0 false); nothing else.
std::optional<bool> flagOf(std::string_view value) {
  std::string lower(value);
  // The cast to unsigned char is needed: tolower is undefined for negative values other than EOF,
  // and a plain char above 127 may be negative.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true") return true;
  if (lower == "false") return false;
  // The numeric test comes before CDbl so that text such as "yes" gives no value instead of a
  // conversion error. "0" gives false, "-1" and "2.5" give true.
  if (vb::IsNumeric(value)) return vb::CDbl(value) != 0;
  // Without a value the flag setters leave the dataset as it is, rather than storing false for a
  // text they cannot read.
  return std::nullopt;
}

// Entries such as SFunction, Color, EtchTime and SrcEnergy are kept by name in this list, not read
// through typed getters of the dataset.
com::ComPtr<IPropertyList> propertiesOf(Dataset* spectrum) { return getObject(spectrum, &Dataset::get_Properties); }

}  // namespace

// Texts forwarded with failures trapped.
#define VIEWER_TRAPPED_TEXT(getter, setter, member)                                              \
  com::Bstr ViewCtlObject::getter() {                                                            \
    if (!current_) return com::Bstr("");                                                         \
    return trapped(com::Bstr(""), [&] { return text(current_.get(), &Dataset::get_##member); }); \
  }                                                                                              \
  void ViewCtlObject::setter(std::string_view value) {                                           \
    if (current_) skipFailure([&] { COM_CHECK(current_->put_##member(com::Bstr(value))); });     \
  }

// Numbers, dates and flags forwarded with failures trapped.
#define VIEWER_TRAPPED_VALUE(type, getter, setter, member)                                                  \
  type ViewCtlObject::getter() {                                                                            \
    if (!current_) return type{};                                                                           \
    return trapped(type{}, [&] { return static_cast<type>(get(current_.get(), &Dataset::get_##member)); }); \
  }                                                                                                         \
  void ViewCtlObject::setter(type value) {                                                                  \
    if (current_) skipFailure([&] { COM_CHECK(current_->put_##member(value)); });                           \
  }

// The last argument is pasted onto get_ and put_, so it must match the dataset's own spelling, as
// with LowBe for lowBE and DBe for evStep. Without a current spectrum a let through these macros
// is dropped silently.
VIEWER_TRAPPED_TEXT(experiment, setExperiment, ExperimentName)
VIEWER_TRAPPED_TEXT(comment, setComment, Comment)
VIEWER_TRAPPED_VALUE(DATE, startTime, setStartTime, StartTime)
VIEWER_TRAPPED_VALUE(double, detWidth, setDetWidth, DetWidth)
VIEWER_TRAPPED_VALUE(double, lowBE, setLowBE, LowBe)
VIEWER_TRAPPED_VALUE(double, centerBE, setCenterBE, CenterBE)
VIEWER_TRAPPED_VALUE(double, windowWidth, setWindowWidth, WindowWidth)
VIEWER_TRAPPED_VALUE(LONG, nscans, setNscans, NScans)
VIEWER_TRAPPED_VALUE(LONG, spotSize, setSpotSize, SpotSize)
VIEWER_TRAPPED_VALUE(LONG, resolution, setResolution, Resolution)
VIEWER_TRAPPED_VALUE(double, evStep, setEvStep, DBe)
#undef VIEWER_TRAPPED_VALUE

// Texts that raise 10505 on a let without a current spectrum.
#define VIEWER_REQUIRED_TEXT(getter, setter, member)                                             \
  com::Bstr ViewCtlObject::getter() {                                                            \
    if (!current_) return com::Bstr("");                                                         \
    return trapped(com::Bstr(""), [&] { return text(current_.get(), &Dataset::get_##member); }); \
  }                                                                                              \
  void ViewCtlObject::setter(std::string_view value) {                                           \
    if (!current_) noSpectrum();                                                                 \
    skipFailure([&] { COM_CHECK(current_->put_##member(com::Bstr(value))); });                   \
  }

VIEWER_REQUIRED_TEXT(sOperator, setSOperator, SOperator)
VIEWER_REQUIRED_TEXT(method, setMethod, Method)
#undef VIEWER_REQUIRED_TEXT
#undef VIEWER_TRAPPED_TEXT

// Flags shown as "True" or "False".
#define VIEWER_FLAG_TEXT(getter, setter, member)                                                               \
  com::Bstr ViewCtlObject::getter() {                                                                          \
    if (!current_) return com::Bstr("");                                                                       \
    return trapped(com::Bstr(""), [&] { return flagText(get(current_.get(), &Dataset::get_##member) != 0); }); \
  }                                                                                                            \
  void ViewCtlObject::setter(std::string_view value) {                                                         \
    const std::optional<bool> flag = flagOf(value);                                                            \
    if (current_ && flag)                                                                                      \
      skipFailure([&] { COM_CHECK(current_->put_##member(*flag ? VARIANT_TRUE : VARIANT_FALSE)); });           \
  }

VIEWER_FLAG_TEXT(sig, setSig, Sig)
VIEWER_FLAG_TEXT(dither, setDither, Dither)
VIEWER_FLAG_TEXT(hlin, setHlin, Hlin)
#undef VIEWER_FLAG_TEXT

com::Bstr ViewCtlObject::project() {
  // Without a current spectrum this answers the name last set here, not an empty text. A failed
  // read is passed on to the caller, unlike that of experiment.
  return current_ ? text(current_.get(), &Dataset::get_ProjectName) : com::Bstr(keptProject_);
}

void ViewCtlObject::setProject(std::string_view value) {
  // The dataset is written first: when that fails the error leaves the method and keptProject_
  // still holds the old name. Without a current spectrum the name is only kept.
  if (current_) COM_CHECK(current_->put_ProjectName(com::Bstr(value)));
  keptProject_ = value;
}

com::Bstr ViewCtlObject::recipe() {
  if (!current_) return com::Bstr("");
  return trapped(com::Bstr(""), [&] { return text(current_.get(), &Dataset::get_Recipe); });
}

void ViewCtlObject::setRecipe(std::string_view value) {
  if (!current_) return;
  // A failed put is tried once more, and a second failure is dropped, so the caller is never told
  // that the recipe was not stored.
  if (FAILED(current_->put_Recipe(com::Bstr(value))))
    skipFailure([&] { COM_CHECK(current_->put_Recipe(com::Bstr(value))); });
  // A failed first put may leave error information behind even when the second one succeeds, so it
  // is cleared on every path that got this far.
  SetErrorInfo(0, nullptr);
}

com::Bstr ViewCtlObject::sFunction() {
  if (!current_) return com::Bstr("");
  return trapped(com::Bstr(""), [&] {
    // A missing entry reads as the empty default, so it looks the same to the caller as a failed
    // read or an empty stored text.
    return com::Bstr(GetPropertyOr(propertiesOf(current_.get()).get(), "SFunction", com::Variant("")).toString());
  });
}

void ViewCtlObject::setSFunction(std::string_view value) {
  // This check stays outside skipFailure: a missing spectrum must reach the caller as 10505, while
  // a failed write to the list is swallowed.
  if (!current_) noSpectrum();
  skipFailure([&] { PutElseAdd(propertiesOf(current_.get()).get(), "SFunction", com::Variant(value)); });
}

LONG ViewCtlObject::xray() {
  // This getter raises without a current spectrum instead of answering 0, so its callers need one
  // in place before reading.
  if (!current_) noSpectrum();
  LONG value = 0;
  // The HRESULT is tested by hand because a failure is shown to the user, not thrown. The caller
  // then gets 0, which it cannot tell from a stored 0.
  if (FAILED(current_->get_Xray(&value))) {
    SetErrorInfo(0, nullptr);
    ui::msgBox("Vorn Viewer,ViewCtl,Xray error");
    return 0;
  }
  return value;
}

void ViewCtlObject::setXray(LONG value) {
  if (!current_) noSpectrum();
  // A failed write ends in the message box; the caller goes on as if the value had been stored.
  if (FAILED(current_->put_Xray(value))) {
    SetErrorInfo(0, nullptr);
    ui::msgBox("Vorn Viewer,ViewCtl,Xray error");
  }
}

com::Bstr ViewCtlObject::xRayType() {
  if (!current_) noSpectrum();
  // On success the string belongs to this method and is attached to the returned Bstr below, which
  // frees it. On failure it is not used.
  BSTR value = nullptr;
  if (FAILED(current_->get_XRayType(&value))) {
    SetErrorInfo(0, nullptr);
    ui::msgBox("Vorn Viewer,ViewCtl,XrayType error");
    return com::Bstr("");
  }
  return com::Bstr::attach(value);
}

void ViewCtlObject::setXRayType(std::string_view value) {
  if (!current_) noSpectrum();
  // As with setXray, the user sees the failure but the caller does not; only a missing spectrum
  // raises.
  if (FAILED(current_->put_XRayType(com::Bstr(value)))) {
    SetErrorInfo(0, nullptr);
    ui::msgBox("Vorn Viewer,ViewCtl,XrayType error");
  }
}

// The full count, also above 32,767; the count follows the data, so a let changes nothing.
LONG ViewCtlObject::npts() {
  if (!current_) return 0;
  // The type of the empty value fixes the result type of trapped, hence LONG{0} rather than a
  // plain 0, which would make it int.
  return trapped(LONG{0}, [&] { return get(current_.get(), &Dataset::get_Npts); });
}

void ViewCtlObject::setNpts(LONG) {}

SHORT ViewCtlObject::scriptLineNumber() {
  if (!current_) return 0;
  const LONG stored = get(current_.get(), &Dataset::get_ScriptLineNumber);
  // The range is checked before narrowing: 32,767 passes, while 32,768 raises an overflow error
  // instead of wrapping to a negative line number.
  if (stored < SHRT_MIN || stored > SHRT_MAX) vb::raise(vb::kOverflow);
  return static_cast<SHORT>(stored);
}

void ViewCtlObject::setScriptLineNumber(SHORT value) {
  if (current_) COM_CHECK(current_->put_ScriptLineNumber(value));
}

double ViewCtlObject::dwellMs() {
  if (!current_) return 0;
  return trapped(0.0, [&] { return static_cast<double>(get(current_.get(), &Dataset::get_DwellMs)); });
}

void ViewCtlObject::setDwellMs(double value) {
  // The dataset takes a whole number of the LONG type, so a fraction does not survive a write and
  // a read back. The conversion runs inside the skipped block, so its errors are dropped like
  // those of the put.
  if (current_) skipFailure([&] { COM_CHECK(current_->put_DwellMs(vb::CLng(value))); });
}

bool ViewCtlObject::isScanned() {
  if (!current_) return false;
  return trapped(false, [&] { return get(current_.get(), &Dataset::get_IsScanned) != 0; });
}

void ViewCtlObject::setIsScanned(bool value) {
  // COM's true is -1 while a C++ bool converts to 1, so the constant is chosen explicitly. The
  // getter tests against 0 for the same reason.
  if (current_) skipFailure([&] { COM_CHECK(current_->put_IsScanned(value ? VARIANT_TRUE : VARIANT_FALSE)); });
}

// One fixed text for the date and time, whatever the workstation's regional settings.
com::Bstr ViewCtlObject::sDateAquired() {
  if (!current_) return com::Bstr("");
  // The text shows the dataset's EndTime, not the StartTime that startTime() forwards.
  return trapped(com::Bstr(""), [&] { return com::Bstr(vb::DateText(get(current_.get(), &Dataset::get_EndTime))); });
}

void ViewCtlObject::setSDateAquired(std::string_view value) {
  // A text that CDate cannot read throws inside the skipped block, before the put, so the stored
  // end time stays unchanged.
  if (current_) skipFailure([&] { COM_CHECK(current_->put_EndTime(vb::CDate(value))); });
}

com::Bstr ViewCtlObject::region() {
  if (!current_) return com::Bstr("");
  return trapped(com::Bstr(""), [&] {
    // The dataset's own Region wins; the "Region" entry of the property list is looked up only
    // when that text is empty.
    com::Bstr stored = text(current_.get(), &Dataset::get_Region);
    if (!stored.str().empty()) return stored;
    com::Variant entry;
    if (!TryGetProperty(propertiesOf(current_.get()).get(), "Region", entry)) return com::Bstr("");
    // The entry may hold another type, so it is converted: a number 3 reads as "3". One that
    // cannot be converted ends in trapped as the empty text.
    return com::Bstr(entry.changedTo(VT_BSTR).toString());
  });
}

void ViewCtlObject::setRegion(std::string_view value) {
  if (!current_) return;
  skipFailure([&] {
    auto properties = propertiesOf(current_.get());
    // Both places are written before either result is looked at, so a list without the entry does
    // not keep the new region from the dataset.
    const bool replaced = SUCCEEDED(properties->put_Item(com::Variant("Region"), com::Variant(value)));
    const bool written = SUCCEEDED(current_->put_Region(com::Bstr(value)));
    if (!replaced || !written) (void)properties->Add(com::Bstr("Region"), com::Variant(value));
    // These failures are plain HRESULTs, not exceptions, so skipFailure does not see them and the
    // error information has to be cleared here.
    SetErrorInfo(0, nullptr);
  });
}

LONG ViewCtlObject::spotType() {
  if (!current_) return 0;
  // SpotType is reached by name, not through a typed getter as spotSize is, so a dataset that
  // lacks it fails only at run time and reads as 0.
  return trapped(LONG{0}, [&] { return com::getProperty(current_.get(), "SpotType").toLong(); });
}

void ViewCtlObject::setSpotType(LONG value) {
  if (current_) skipFailure([&] { com::putProperty(current_.get(), "SpotType", com::Variant(value)); });
}

// A stored cycle above 500 answers 0 and is left as it is.
SHORT ViewCtlObject::cycle() {
  if (!current_) return 0;
  // This read is not trapped: a failure reaches the caller, while a value that is too large does
  // not.
  const LONG stored = get(current_.get(), &Dataset::get_Cycle);
  // Testing 500 first also covers the upper end of SHORT, so only the lower end is checked next:
  // 500 answers 500, 501 and 40,000 answer 0, and -40,000 raises an overflow error.
  if (stored > 500) return 0;
  if (stored < SHRT_MIN) vb::raise(vb::kOverflow);
  return static_cast<SHORT>(stored);
}

void ViewCtlObject::setCycle(SHORT value) {
  // The limit of 500 holds for reading only. A let of 600 is passed to the dataset, and a stored
  // 600 then reads back as 0.
  if (current_) COM_CHECK(current_->put_Cycle(value));
}

// Reads the same dataset member as region(), but without the fallback to the property list, and a
// failure is passed on.
com::Bstr ViewCtlObject::regName() { return current_ ? text(current_.get(), &Dataset::get_Region) : com::Bstr(""); }

void ViewCtlObject::setRegName(std::string_view value) {
  // Only the dataset is written; the list's "Region" entry keeps its old text. After a let of the
  // empty text, region() therefore falls back to that entry.
  if (current_) COM_CHECK(current_->put_Region(com::Bstr(value)));
}

DATE ViewCtlObject::etchTime() {
  if (!current_) return 0;
  return trapped(DATE{0}, [&] {
    com::Variant entry;
    // A missing entry, one that is no date and a failed read all answer 0, which as a DATE is
    // midnight of 30 December 1899.
    if (!TryGetProperty(propertiesOf(current_.get()).get(), "EtchTime", entry)) return DATE{0};
    return entry.changedTo(VT_DATE).date;
  });
}

void ViewCtlObject::setEtchTime(DATE value) {
  if (!current_) return;
  skipFailure([&] {
    auto properties = propertiesOf(current_.get());
    com::Variant entry, converted;
    // DATE is a plain double in C++, so the value is wrapped by fromDate; passed directly, it
    // would be stored as a number and not as a date.
    const com::Variant date = com::Variant::fromDate(value);
    // The entry is replaced only when it already converts to a date; otherwise the value goes
    // through Add. The conversion is just a test, its result is unused, and it runs only after the
    // lookup has filled entry.
    if (!TryGetProperty(properties.get(), "EtchTime", entry) || FAILED(entry.tryChange(VT_DATE, converted)))
      COM_CHECK(properties->Add(com::Bstr("EtchTime"), date));
    else
      COM_CHECK(properties->put_Item(com::Variant("EtchTime"), date));
  });
}

com::Variant ViewCtlObject::groupID() {
  // An empty Variant, not 0, stands for no current spectrum, so callers can tell that case from
  // group 0.
  return current_ ? com::Variant(get(current_.get(), &Dataset::get_GroupID)) : com::Variant();
}

void ViewCtlObject::setGroupID(const VARIANT& value) {
  // The conversion happens only with a current spectrum: a value that is no number raises then,
  // but is ignored without one.
  if (current_) COM_CHECK(current_->put_GroupID(com::Variant(value).changedTo(VT_I4).lVal));
}

com::Bstr ViewCtlObject::spectrum() { return current_ ? text(current_.get(), &Dataset::get_Name) : com::Bstr(""); }

void ViewCtlObject::setSpectrum(std::string_view value) {
  if (current_) COM_CHECK(current_->put_Name(com::Bstr(value)));
}

com::Variant ViewCtlObject::template_() {
  // No current spectrum gives an empty Variant here, where spectrum() gives an empty text.
  return current_ ? com::Variant(text(current_.get(), &Dataset::get_Template)) : com::Variant();
}

void ViewCtlObject::setTemplate(const VARIANT& value) {
  if (current_) COM_CHECK(current_->put_Template(com::Bstr(com::Variant(value).changedTo(VT_BSTR).toString())));
}

LONG ViewCtlObject::color() {
  if (!current_) return 0;
  return trapped(LONG{0}, [&] {
    com::Variant entry;
    // A missing entry and one that does not convert to a LONG both read as color 0.
    if (!TryGetProperty(propertiesOf(current_.get()).get(), "Color", entry)) return LONG{0};
    return entry.changedTo(VT_I4).lVal;
  });
}

void ViewCtlObject::setColor(LONG value) {
  if (current_) skipFailure([&] { PutElseAdd(propertiesOf(current_.get()).get(), "Color", com::Variant(value)); });
}

double ViewCtlObject::srcEnergy() {
  if (!current_) return 0;
  return trapped(0.0, [&] {
    // This getter can write: when the entry is missing or not numeric, it tries to add one with 0,
    // so a read may change the dataset's property list.
    auto properties = propertiesOf(current_.get());
    com::Variant entry, converted;
    if (TryGetProperty(properties.get(), "SrcEnergy", entry) && SUCCEEDED(entry.tryChange(VT_R8, converted)))
      return converted.dblVal;
    (void)properties->Add(com::Bstr("SrcEnergy"), com::Variant(0));
    // The result of Add is ignored, so any error information it left is cleared before 0 is
    // answered.
    SetErrorInfo(0, nullptr);
    return 0.0;
  });
}

void ViewCtlObject::setSrcEnergy(double value) {
  if (current_) skipFailure([&] { PutElseAdd(propertiesOf(current_.get()).get(), "SrcEnergy", com::Variant(value)); });
}

com::Variant ViewCtlObject::senFactorExp() {
  return current_ ? com::Variant(get(current_.get(), &Dataset::get_SensFactorExp)) : com::Variant();
}

void ViewCtlObject::setSenFactorExp(const VARIANT& value) {
  // The value is converted before the put, so one that is no number raises and the stored factor
  // stays as it was.
  if (current_) COM_CHECK(current_->put_SensFactorExp(com::Variant(value).changedTo(VT_R8).dblVal));
}

// Answers the name last kept, not the dataset's operator; a let of sOperator does not change it.
com::Variant ViewCtlObject::user() { return com::Variant(keptUser_); }

void ViewCtlObject::setUser(const VARIANT& value) {
  // Converting first means that a value with no text form raises before the dataset or the kept
  // name is touched.
  const std::string name = com::Variant(value).changedTo(VT_BSTR).toString();
  if (current_) COM_CHECK(current_->put_SOperator(com::Bstr(name)));
  // Reached only after a put that succeeded, or without a current spectrum, so a refused name is
  // not kept.
  keptUser_ = name;
}

com::Variant ViewCtlObject::isTemp() {
  // The comparison makes a real bool, so the Variant is built from true or false and not from the
  // number -1.
  return current_ ? com::Variant(get(current_.get(), &Dataset::get_IsTemp) != 0) : com::Variant();
}

void ViewCtlObject::setIsTemp(const VARIANT& value) {
  // Any number other than 0 becomes true in the conversion to VT_BOOL, so a caller may pass 1 as
  // well as -1.
  if (current_) COM_CHECK(current_->put_IsTemp(com::Variant(value).changedTo(VT_BOOL).boolVal));
}

}  // namespace viewer
