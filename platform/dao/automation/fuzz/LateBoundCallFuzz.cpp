// Hostile late-bound calls, as a script would make them: each step of the input picks an
// object (database, recordset, its fields, a query), a DISPID, a call kind and up to three
// arguments of any automation type, bookmarks and objects among them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "testing/FuzzInput.h"
#include "testing/TempMachineRoot.h"

namespace {

using Input = testing::FuzzInput;

// The database is built on the first call only, since a static local is initialized once, and
// later runs reuse the path. root is declared first because the initializer of path needs its
// directory.
const std::string& databasePath() {
  static testing::TempMachineRoot root;
  static const std::string path = [] {
    std::string p = (root.path() / "fuzz.mdb").string();
    auto db = dao::DBEngine::instance().CreateDatabase(p);
    auto table = db->CreateTableDef("Spectra");
    table->Fields().Append(table->CreateField("Name", dao::dbText, 50));
    table->Fields().Append(table->CreateField("Energy", dao::dbDouble));
    db->TableDefs().Append(table);
    db->Execute("INSERT INTO Spectra (Name, Energy) VALUES ('C 1s', 284.8)");
    db->Execute("INSERT INTO Spectra (Name, Energy) VALUES ('O 1s', 531)");
    return p;
  }();
  return path;
}

// One byte picks the kind of value and further bytes fill it, so how much input is used up depends
// on the kind.
com::Variant argument(Input& in, const std::vector<IDispatch*>& objects) {
  switch (in.byte() % 9) {
    case 0: return com::Variant(static_cast<long>(in.value<int32_t>()));
    case 1: return com::Variant(in.value<double>());
    case 2: return com::Variant(in.bytes(in.byte()));
    case 3: {
      std::string raw = in.bytes(in.byte());
      return com::Variant::fromArray(com::SafeArray::of(VT_UI1, std::vector<BYTE>(raw.begin(), raw.end())).Detach());
    }
    // Null, empty and missing are kept apart because the members treat them differently: isMissing
    // accepts empty and missing as left out, while Null goes on to the conversion and fails there
    // when a number is wanted.
    case 4: return com::Variant::null();
    case 5: return com::Variant();
    case 6: return com::Variant::missing();
    case 7: return com::Variant(in.byte() % 2 == 0);
    default: return com::Variant(objects[in.byte() % objects.size()]);
  }
}

void call(Input& in, const std::vector<IDispatch*>& objects) {
  IDispatch* target = objects[in.byte() % objects.size()];
  // The remainder keeps the sign of the byte, so ids run from -39 to 39: -50 gives -10. That
  // reaches the reserved negative ids and the default member 0 as well as ordinary ones.
  DISPID id = static_cast<int8_t>(in.byte()) % 40;
  const WORD kinds[] = {DISPATCH_METHOD | DISPATCH_PROPERTYGET, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                        DISPATCH_PROPERTYPUTREF};
  WORD flags = kinds[in.byte() % 4];
  std::vector<com::Variant> args;
  for (int n = in.byte() % 4; n > 0; --n) args.push_back(argument(in, objects));
  // DISPPARAMS expects the last argument first. args has to stay alive until Invoke returns, as it
  // owns the strings, arrays and objects in these values.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put passes its new value as a named argument, which must come first in the array;
  // after the reversal that is the last argument made. With no arguments there is nothing to name,
  // so the call goes out without one.
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !reversed.empty()) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  com::Variant result;
  EXCEPINFO excep{};
  // The exception strings belong to the caller once Invoke returns DISP_E_EXCEPTION. SysFreeString
  // accepts null, so unset ones do no harm.
  if (target->Invoke(id, GUID_NULL, 0, flags, &params, &result, &excep, nullptr) == DISP_E_EXCEPTION) {
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    com::ComPtr<Database> db = dao::automationOf(dao::DBEngine::instance().OpenDatabase(databasePath()));
    com::ComPtr<Recordset> rs;
    com::ComPtr<QueryDef> query;
    com::ComPtr<IDispatch> fields;
    com::Variant missing = com::Variant::missing();
    if (FAILED(db->OpenRecordset(com::Bstr("SELECT * FROM Spectra").get(), missing, missing, missing, rs.out())) ||
        FAILED(rs->get_Fields(missing, fields.out())) ||
        FAILED(db->CreateQueryDef(missing,
                                  com::Variant("PARAMETERS Least Double; SELECT * FROM Spectra WHERE Energy > [Least]"),
                                  query.out()))) {
      return 0;
    }
    // These are plain pointers; the ComPtr variables above hold the references, so an object
    // closed by one step can still be called by the next.
    std::vector<IDispatch*> objects = {db.get(), rs.get(), fields.get(), query.get()};
    Input in(data, size);
    // At most 64 calls keep a long input from running without limit. A ComError ends the run
    // quietly, while other exceptions pass through to the fuzzer.
    for (int step = 0; step < 64 && !in.empty(); ++step) call(in, objects);
  } catch (const com::ComError&) {}
  return 0;
}
