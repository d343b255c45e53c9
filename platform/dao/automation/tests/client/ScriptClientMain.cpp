// A script client in its own process: knows the engine only by its ProgID and its members
// only by name. Adds a spectrum of the given name to a database; on an error prints Jet's
// number and text and exits with 1.
#include <cstdio>

#include "com/Com.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  try {
    auto engine = com::createObject<IDispatch>("DAO.DBEngine.36");
    com::Variant db = com::callMethod(engine.get(), "OpenDatabase", {argv[1]});
    com::Variant rs = com::callMethod(db.pdispVal, "OpenRecordset", {"Spectra"});
    com::callMethod(rs.pdispVal, "AddNew");
    com::putProperty(com::getProperty(rs.pdispVal, "Fields", {"Name"}).pdispVal, "Value", argv[2]);
    com::callMethod(rs.pdispVal, "Update");
    return 0;
  } catch (const com::ComError& e) {
    std::printf("%ld %s", e.vbNumber(), e.description().c_str());
    return 1;
  }
}
