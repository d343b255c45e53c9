/*
 * Reads header words, time stamps, file names and table lines into typed values, and builds file,
 * region and line names from numbers. The scan helpers take their string_view by reference and cut
 * off what they have read, so a parser's calls must run in the order of the fields in the text.
 * Text that cannot be read comes back as an empty optional. The name and colour tables are indexed
 * by code, so their lookups depend on the order of the entries.
 */
#include "spectrelcore/ZuziviFile.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace zuzivi {
namespace {

// The index is the atomic number: the empty first entry keeps H at 1, and the Xx entry holds place
// 91 so that U stays at 92.
constexpr std::array<std::string_view, 93> kElements = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb",
    "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba",
    "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Xx", "U"};

// The index is the orbital code, with 0 for no orbital; an entry put in the middle would rename
// every code after it.
constexpr std::array<std::string_view, 35> kOrbitals = {"",    "a",   "1s",  "2s",  "2p",  "2p1", "2p3", "3s",  "3p",
                                                        "3p1", "3p3", "3d",  "3d3", "3d5", "4s",  "4p",  "4p1", "4p3",
                                                        "4d",  "4d3", "4d5", "4f",  "4f5", "4f7", "5s",  "5p",  "5p1",
                                                        "5p3", "5d",  "5d3", "5d5", "6s",  "6p",  "6p1", "6p3"};

constexpr std::array<std::int32_t, 14> kColors = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                                  0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The casts matter here and in the other character tests, because the C character functions are
// undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

void skipBlanks(std::string_view& text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
}

// Reads a signed decimal integer at the start of text (after blanks), as scanf's %d does.
std::optional<int> scanInt(std::string_view& text) {
  skipBlanks(text);
  std::string_view digits = text;
  // from_chars takes a minus sign but no plus, so a plus is stepped over by hand.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // No digits and a value too large for int both end here, with nothing but the leading blanks cut
  // from text.
  if (ec != std::errc()) return std::nullopt;
  // The length is measured from text, not digits, so that a skipped plus is cut as well: "+12/"
  // loses three characters.
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

std::optional<float> scanFloat(std::string_view& text) {
  skipBlanks(text);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  float value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// A number followed by the rest of its field up to and including the first ender.
std::optional<int> field(std::string_view& text, std::string_view enders) {
  // With the enders " :" the text "14:05:09" gives 14 and leaves "05:09". Where no ender follows,
  // the whole rest is used up and the next read fails.
  std::optional<int> value = scanInt(text);
  if (!value) return std::nullopt;
  std::size_t end = text.find_first_of(enders);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return value;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool isValid(const TimeStamp& t) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before the table below is indexed with it. A two-digit year is refused,
  // as the range starts at 100.
  if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  const int days = kDays[t.month - 1] + (t.month == 2 && isLeap(t.year) ? 1 : 0);
  return t.day <= days && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60;
}

// The format must take one unsigned value; eight hexadecimal digits and the end mark fit well
// within the buffer.
std::string hex(unsigned number, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

// The data value decides the kind; an empty file_type does not contradict it, but a filled one has
// to agree. Both comparisons are exact, case included.
FileKind KindOfHeader(const std::vector<std::string>& firstHeader) {
  const std::string data = HeaderValueOf(firstHeader, "data");
  const std::string fileType = HeaderValueOf(firstHeader, "file_type");
  if (data == "Depth Profile" && (fileType.empty() || fileType == "DPR")) return FileKind::DepthProfile;
  if (data == "Multiple RegionS" && (fileType.empty() || fileType == "MRS")) return FileKind::MultiRegion;
  return FileKind::Neither;
}

// The first word is dropped unread. A digit after it means month/day/year with the time set to
// midnight; anything else is read as month name, day, hour:minute:second and year.
std::optional<TimeStamp> ParseTimeStamp(std::string_view text) {
  skipBlanks(text);
  std::size_t blank = text.find(' ');
  if (text.empty() || blank == std::string_view::npos) return std::nullopt;
  text.remove_prefix(blank);
  skipBlanks(text);
  if (text.empty()) return std::nullopt;
  TimeStamp t;
  if (std::isdigit(static_cast<unsigned char>(text.front()))) {
    std::optional<int> month = field(text, "/");
    std::optional<int> day = field(text, "/");
    std::optional<int> year = scanInt(text);
    // Testing after the three reads is enough, since a failed read leaves an empty optional and
    // cuts off only blanks.
    if (!month || !day || !year) return std::nullopt;
    t = {*year, *month, *day, 0, 0, 0};
  } else {
    std::size_t end = text.find(' ');
    std::string_view name = text.substr(0, end);
    int month = 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
      if (iequals(name, kMonths[i])) month = static_cast<int>(i) + 1;
    }
    // Without a blank after the month there is nothing left to read, and end could not be used as
    // a length to cut off.
    if (month == 0 || end == std::string_view::npos) return std::nullopt;
    text.remove_prefix(end);
    std::optional<int> day = field(text, " ");
    std::optional<int> hour = field(text, " :");
    std::optional<int> minute = field(text, " :");
    std::optional<int> second = field(text, " ");
    std::optional<int> year = scanInt(text);
    if (!day || !hour || !minute || !second || !year || *day == 0 || *year == 0) return std::nullopt;
    t = {*year, month, *day, *hour, *minute, *second};
  }
  if (!isValid(t)) return std::nullopt;
  return t;
}

// Goes down the chain of first children until a block has a region value; number serves only when
// none of them has.
std::string RegionName(const DataControlBlock& region, int number) {
  for (const DataControlBlock* block = &region; block; block = block->firstChild.get()) {
    std::string value = block->HeaderValue("region");
    if (!value.empty()) return "Reg" + value;
  }
  return "Reg" + std::to_string(number);
}

// Region files take upper-case digits and cycle files lower-case ones: 26 gives 1A.reg here and
// 1a.mrs below, which are different spellings on a case-sensitive file system.
std::filesystem::path RegionFilePath(const std::filesystem::path& dir, unsigned number) {
  return dir / (hex(number, "%X") + ".reg");
}

std::filesystem::path CycleFilePath(const std::filesystem::path& dir, unsigned number) {
  return dir / (hex(number, "%x") + ".mrs");
}

// Reads hexadecimal digits of either case up to the first other character, so "1a.mrs" gives 26. A
// name that merely begins with such letters also gives a number: "data" reads as da, 218.
std::optional<unsigned> HexPrefix(std::string_view fileName) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(fileName.data(), fileName.data() + fileName.size(), value, 16);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// The colours repeat after the last one, so index 14 gets the same colour as index 0.
std::int32_t DepthProfileColor(unsigned index) { return kColors[index % kColors.size()]; }

// A code outside its table gives an empty part, but the blank between the parts stays: 6 and 2
// give "C 1s".
std::string LineName(int atomicNumber, int orbitalCode) {
  std::string_view element =
      atomicNumber >= 0 && atomicNumber < static_cast<int>(kElements.size()) ? kElements[atomicNumber] : "";
  std::string_view orbital =
      orbitalCode >= 0 && orbitalCode < static_cast<int>(kOrbitals.size()) ? kOrbitals[orbitalCode] : "";
  return std::string(element) + " " + std::string(orbital);
}

// Reads up to nineteen fields in order and accepts a line once the first twelve are there; the
// later ones have defaults.
std::optional<CompositionEntry> ParseCompositionEntry(std::string_view line, double referenceEnergy) {
  CompositionEntry e;
  int read = 0;
  std::int32_t value7 = 0, value12 = 0;
  float value9 = 0, value15 = 0;
  int value1 = 0, multFlag = 0, hasName = 0, background = 0;
  // For each field position exactly one of ints and reals holds a target, except 13, the name,
  // where both are null. The valueN locals take fields that must be stepped past but are not kept.
  int* ints[] = {&value1, nullptr, nullptr,         &multFlag,      &e.lowBEIndex, &e.highBEIndex, &value7,
                 nullptr, nullptr, &e.atomicNumber, &e.orbitalCode, &value12,      &hasName,       nullptr,
                 nullptr, nullptr, nullptr,         &e.midBEIndex,  &background};
  float* reals[] = {nullptr,          &e.be,   &e.area, nullptr, nullptr, nullptr, nullptr,  &e.sensitivityFactor,
                    &value9,          nullptr, nullptr, nullptr, nullptr, nullptr, &value15, &e.srcEnergy,
                    &e.sensFactorExp, nullptr, nullptr};
  for (; read < 19; ++read) {
    if (read == 13) {
      skipBlanks(line);
      // The name is ten characters wide and may contain blanks. It is read whether or not hasName
      // is set, so that the fields after it stay in step.
      if (line.size() < 10) break;
      e.displayName = std::string(line.substr(0, 10));
      line.remove_prefix(10);
    } else if (ints[read]) {
      std::optional<int> v = scanInt(line);
      if (!v) break;
      *ints[read] = *v;
    } else {
      std::optional<float> v = scanFloat(line);
      if (!v) break;
      *reals[read] = *v;
    }
  }
  // read is now the number of fields taken, so each test below asks whether the field at that
  // position was reached.
  if (read < 12) return std::nullopt;
  // A line that ends between the flag and the name would otherwise claim a name it does not have.
  if (read < 14) hasName = 0;
  if (read < 16) e.srcEnergy = static_cast<float>(referenceEnergy);
  if (read < 17) e.sensFactorExp = 0.7f;
  if (read < 18) e.midBEIndex = e.highBEIndex;
  if (read < 19) background = 0;
  // The middle index has to lie from highBEIndex up to lowBEIndex: with 50 and 200, a middle of 20
  // or 250 becomes 50.
  if (e.midBEIndex < e.highBEIndex || e.midBEIndex > e.lowBEIndex) e.midBEIndex = e.highBEIndex;
  e.multFlag = multFlag != 0;
  e.hasDisplayName = hasName != 0;
  if (!e.hasDisplayName) e.displayName.clear();
  e.shirleyBackground = background != 0;
  return e;
}

}  // namespace zuzivi
