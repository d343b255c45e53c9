// Packed counts hold zero bytes (every count below 2^24 has one); each carrier keeps them all.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DaoTestSupport.h"
#include "com/ComError.h"
#include "registry/Key.h"

namespace dao::test {
namespace {

// Little-endian 32-bit counts as the packer lays them out; the first byte is a zero.
com::Bstr packedCounts() {
  // 256 is laid out as 00 01 00 00 and 16777215 as FF FF FF 00, so there are zeros at the start,
  // inside and at the end of numbers. The whole string has 5 * 4 = 20 bytes.
  const std::vector<std::int32_t> counts = {256, 0, 70000, 16777215, 3};
  std::string bytes(counts.size() * sizeof(std::int32_t), '\0');
  std::memcpy(bytes.data(), counts.data(), bytes.size());
  return com::Bstr::fromBytes(bytes);
}

// Sends one packed string through each way a value can travel, from a plain copy to a stored field
// and the registry, and compares what comes back. The fields are required, so an empty value
// cannot be stored unnoticed.
class PackedBytes : public DaoTest {
 protected:
  // A table with a memo and a long-binary field that refuse empty values.
  void SetUp() override {
    db = engine.CreateDatabase(path("packed.mdb"));
    auto t = db->CreateTableDef("tblPacked");
    field(t, "Memo", dbMemo)->Required(true);
    field(t, "Blob", dbLongBinary)->Required(true);
    db->TableDefs().Append(t);
  }
  // Stores the BSTR as the field's value and reads the stored value back.
  com::Bstr throughField(const char* name, BSTR packed) {
    // Leaves the new record as the only one, so the snapshot below opens on it.
    db->Execute("DELETE FROM tblPacked");
    auto rs = db->OpenRecordset("tblPacked", dbOpenTable);
    rs->AddNew();
    // Both fields are required, so each gets a filler first and the one under test is then
    // overwritten; without that Update would refuse the record.
    rs->Fields("Memo")->Value(com::Variant("filler"));
    rs->Fields("Blob")->Value(com::Variant("filler"));
    rs->Fields(name)->Value(com::Variant(packed));
    rs->Update();
    auto back = db->OpenRecordset("tblPacked", dbOpenSnapshot);
    return back->Fields(name)->Value().bstrVal;
  }
  std::shared_ptr<Database> db;
};

TEST_F(PackedBytes, ZeroBytesSurviveEveryCarrier) {
  const com::Bstr packed = packedCounts();
  // Each carrier takes the BSTR and returns what came out at the other end. The name is only used
  // to tell which one failed.
  const std::vector<std::pair<const char*, std::function<com::Bstr(BSTR)>>> carriers = {
      {"Bstr copy", [](BSTR b) { return com::Bstr(b); }},
      {"Variant", [](BSTR b) { return com::Bstr(com::Variant(b).bstrVal); }},
      {"VariantCopy",
       [](BSTR b) {
         com::Variant from(b), to;
         COM_CHECK(VariantCopy(&to, &from));
         return com::Bstr(to.bstrVal);
       }},
      {"change to text", [](BSTR b) { return com::Bstr(com::Variant(b).changedTo(VT_BSTR).bstrVal); }},
      {"SafeArray element",
       [](BSTR b) {
         com::SafeArray a = com::SafeArray::vector(VT_BSTR, 1);
         a.put(0, b);
         SAFEARRAY* psa = nullptr;
         // SafeArrayCopy duplicates the strings in the array as well, so the bytes pass through
         // COM's own copying and not just through put() and at().
         COM_CHECK(SafeArrayCopy(a.get(), &psa));
         com::SafeArray copy(psa);
         return com::Bstr::attach(copy.at<BSTR>(0));
       }},
      {"Memo field", [this](BSTR b) { return throughField("Memo", b); }},
      {"Long binary field", [this](BSTR b) { return throughField("Blob", b); }},
      {"registry binary value",
       [](BSTR b) {
         registry::Key key = registry::Key::create(HKEY_CURRENT_USER, "Software\\Packed");
         std::string_view bytes = com::view(b);
         // The size travels with the pointer; measured up to the first zero byte, the value would
         // have length 0.
         key.writeBinary("Counts", std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
         std::vector<BYTE> back = key.readBinary("Counts").value();
         return com::Bstr::fromBytes(std::string_view(reinterpret_cast<const char*>(back.data()), back.size()));
       }},
  };
  for (const auto& [carrier, roundTrip] : carriers) {
    com::Bstr back = roundTrip(packed.get());
    // Compares length and bytes, so a carrier that stops at the first zero returns 0 of the 20
    // bytes and fails.
    EXPECT_EQ(back.view(), packed.view()) << carrier;
  }
}

}  // namespace
}  // namespace dao::test
