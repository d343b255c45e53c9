/*
 * Plays the test's script back through the INet members and records what was asked, so tests can
 * check the order of calls and the lines written.
 */
#include "motorlinktesting/ScriptedNet.h"

void ScriptedNet::setStatusUpdates(bool On) { calls.push_back(On ? "StatusUpdates TRUE" : "StatusUpdates FALSE"); }
void ScriptedNet::setStatusPeriod(SHORT Milliseconds) {
  calls.push_back("StatusPeriod " + std::to_string(Milliseconds));
}
com::Variant ScriptedNet::fastStatus() { return block; }
com::Bstr ScriptedNet::read() {
  // Counted before the scripted failure, so failed reads are included; a failed write, by
  // contrast, is not added to `written`.
  ++readCount;
  if (FAILED(failRead)) com::fail(failRead);
  if (reads.empty()) return com::Bstr(floodRead);
  std::string text = reads.front();
  reads.pop_front();
  return com::Bstr(text);
}
SHORT ScriptedNet::write(std::string_view Command) {
  if (FAILED(failWrite)) com::fail(failWrite);
  written.emplace_back(Command);
  return writeStatus;
}
SHORT ScriptedNet::connect(std::string_view Address) {
  calls.push_back("Connect " + std::string(Address));
  return connectStatus;
}
void ScriptedNet::flush() { calls.push_back("Flush"); }
bool ScriptedNet::isDisconnected() { return false; }
SHORT ScriptedNet::requestFastStatus() {
  ++fastStatusRequests;
  return 0;
}
