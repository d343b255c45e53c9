#pragma once
// An INet whose reads, statuses and failures a test scripts, counting what it is asked.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/Com6srv.h"

class ScriptedNet : public com::Object<INetImpl<ScriptedNet>, com::SupportsErrorInfo<INet>> {
 public:
  TARNEX_DECL_INET

  std::deque<std::string> reads;  // one per Read; then empty text
  std::string floodRead;          // when set, every Read beyond the script gives it
  SHORT writeStatus = 0;
  SHORT connectStatus = 0;
  HRESULT failWrite = S_OK;
  HRESULT failRead = S_OK;
  com::Variant block;
  std::vector<std::string> written;
  std::vector<std::string> calls;  // member names in call order, with put values
  int readCount = 0;
  int fastStatusRequests = 0;
};
