// Drives the viewer control as the acquisition program does, reaching it only by ProgID and
// member names, one command a line: "acquire DBPATH POINTS", "block START COUNT...", "save",
// "area LOW HIGH" (an area of the current spectrum measured and bound with its peak).
// "hold DBPATH" (the control given that program database), "exit" (ends holding the control).
// Each command is answered when it is done; "events" answers the events a sink heard.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/ConnectionPoint.h"
#include "interfaces/VornViewer.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

// Counts the two events and does nothing else with them; the "events" command prints both totals,
// so they run from the start of the process and are never reset.
class Sink : public com::Object<com::Dual<__ViewCtl>> {
 public:
  HRESULT SpectrumChanged(ISpectrumDataset*, ISpectrumDataset*) override {
    ++changes;
    return S_OK;
  }
  HRESULT SpectumListChanged(IEDoc**, ISpectrumDataset**, SHORT*) override {
    ++lists;
    return S_OK;
  }
  int changes = 0;
  int lists = 0;
};

Variant countsOf(const std::vector<LONG>& counts) {
  // Detach gives up the wrapper's hold on the array, so that it is not destroyed here while the
  // returned Variant carries it.
  return Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach());
}

}  // namespace

// Holds one control and one sink for the whole run, so commands build on each other: "acquire"
// makes the document and spectrum that "block", "save" and "area" then work on. End of input
// returns 0; a COM error is printed as a line and ends the process with 1.
int main() {
  try {
    auto viewer = com::createObject<IDispatch>("VornViewer.ViewCtl");
    auto sink = com::make<Sink>();
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(viewer.query<IConnectionPointContainer>()->FindConnectionPoint(DIID___ViewCtl, point.out()));
    DWORD cookie = 0;
    // The cookie identifies this connection and is needed again to end it after the loop.
    COM_CHECK(point->Advise(static_cast<__ViewCtl*>(sink.get()), &cookie));
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "acquire") {
        std::string path;
        LONG points = 0;
        // Reading stops at a blank, so the database path must not contain one.
        words >> path >> points;
        putProperty(viewer.get(), "dbpath", Variant(path));
        callMethod(viewer.get(), "NewDocObj", {Variant(path), Variant("Steel"), Variant("run1"), Variant("")});
        putProperty(viewer.get(), "docPrefix", Variant("RAW"));
        putProperty(viewer.get(), "IsScanning", Variant(true));
        callMethod(viewer.get(), "NewSpectrum");
        // The spectrum starts with a zero for each point, which gives the blocks sent later an
        // array of full length to land in. The Variant returned by getProperty lives until the end
        // of this statement, so its raw pointer stays valid for the call.
        putProperty(getProperty(viewer.get(), "CSpectrum").pdispVal, "Data", countsOf(std::vector<LONG>(points, 0)));
        // The first pair fixes the element type for the whole list, which is why the others can be
        // written as plain braces.
        for (auto [name, value] : {std::pair{"project", Variant("Steel")},
                                   {"experiment", Variant("run1")},
                                   {"comment", Variant("None Entered")},
                                   {"LowBE", Variant(280.0)},
                                   {"cycle", Variant(short{1})},
                                   {"RegName", Variant("C1s")},
                                   {"Method", Variant("HiRes")}})
          putProperty(viewer.get(), name, value);
        // The document is saved once before counts arrive; step and scan flag are set after that
        // and the scanning state stays on until the "save" command.
        callMethod(viewer.get(), "SaveCDocINPlace", {Variant(true)});
        putProperty(viewer.get(), "EvStep", Variant(0.1));
        putProperty(viewer.get(), "IsScanned", Variant(true));
        std::cout << "acquiring " << getProperty(viewer.get(), "IsScanning").toBool() << std::endl;
      } else if (command == "block") {
        LONG start = 0, count = 0;
        std::vector<LONG> block;
        words >> start;
        // Takes the rest of the line; the loop ends at the first word that is not a number. The
        // count is derived, not sent: "block 5 10 20 30" has start 5 and count 3.
        for (LONG value; words >> value;) block.push_back(value);
        count = static_cast<LONG>(block.size());
        // Passing by reference needs variables that live through the call, so these three are
        // named instead of being built in the argument list.
        Variant buffer = countsOf(block), first(start), cnt(count);
        callMethod(viewer.get(), "UpData", {Variant::byRef(&buffer), Variant::byRef(&first), Variant::byRef(&cnt)});
        std::cout << "stored" << std::endl;
      } else if (command == "save") {
        // The save comes while the control is still scanning, and the flag is cleared afterwards.
        callMethod(viewer.get(), "SaveCDocINPlace", {Variant(true)});
        putProperty(viewer.get(), "IsScanning", Variant(false));
        std::cout << "saved" << std::endl;
      } else if (command == "area") {
        LONG low = 0, high = 0;
        words >> low >> high;
        const Variant spectrum = getProperty(viewer.get(), "CSpectrum");
        const Variant peak =
            callMethod(spectrum.pdispVal, "AddAreaPeak",
                       {Variant(low), Variant(low), Variant(high), Variant(1L), Variant(2L), Variant(false)});
        callMethod(viewer.get(), "AddPKExt", {peak});
        // The background belongs to the group, so it is bound through the peak's parent and not
        // through the peak.
        const Variant group = getProperty(peak.pdispVal, "Parent");
        callMethod(viewer.get(), "AddBGExt", {group});
        callMethod(getProperty(spectrum.pdispVal, "ObjectRef").pdispVal, "DataUpdate");
        const Variant background = getProperty(group.pdispVal, "ObjectRef");
        // Answers "background 1 peak 1" when the background's grapharray is above 1 and the peak
        // has a drawing object. Both are read after DataUpdate, so they show the state following
        // the refresh.
        std::cout << "background " << (getProperty(background.pdispVal, "grapharray").toLong() > 1) << " peak "
                  << (getProperty(peak.pdispVal, "ObjectRef").pdispVal != nullptr) << std::endl;
      } else if (command == "hold") {
        // The program database given to the control, as a script client gives it.
        std::string path;
        words >> path;
        putProperty(viewer.get(), "AppDir", Variant(path));
        auto engine = com::createObject<IDispatch>("DAO.DBEngine.36");
        Variant database = callMethod(engine.get(), "OpenDatabase", {Variant(path)});
        putProperty(viewer.get(), "programdb", database);
        std::cout << "held" << std::endl;
      } else if (command == "exit") {
        // Ends while it still holds the control.
        std::exit(0);
      } else if (command == "events") {
        std::cout << sink->changes << " " << sink->lists << std::endl;
      }
    }
    // Reached at end of input, while the control and the sink both still exist; the sink has to be
    // disconnected before it is destroyed.
    COM_CHECK(point->Unadvise(cookie));
  } catch (const com::ComError& error) {
    std::cout << "error " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
