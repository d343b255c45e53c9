#pragma once
// The log line of one import: what the serializer answered for the document it saved.
#include <string>

#include "interfaces/Spectrel.h"

namespace legacin {

// "\r\nSaved <file> to <database>" with ":<project>:<experiment>" of the document's
// "RawDataUnit" entry when it has one; "\r\nNot saved <file>: <reason>" when the serializer
// saved nothing (document identifier 0).
std::string ImportResult(const std::string& file, const std::string& database, long docId, const std::string& reason,
                         IEDoc* doc);

}  // namespace legacin
