// A script client of the library in a process of its own, without windows: for each line with
// an offset c it minimises (a - 1)^2 + (b + 2)^2 + c from the three usual vertices with a
// budget of 500 and prints "<evaluations> <score> <a> <b>"; the line "execute" calls the setup
// module's Execute without a controller and prints "opened" or "refused <text>". The classes
// are found by their ProgIDs.
#include <cstdio>
#include <iostream>
#include <string>

#include "ScoreSink.h"

int main() {
  using com::Variant;
  using namespace setup_test;
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      if (line == "execute") {
        auto module = com::createObject<IDispatch>("TarnexSetup.SetupModule");
        com::callMethod(module.get(), "Execute", {Variant(static_cast<IUnknown*>(nullptr))});
        std::printf("opened\n");
        std::fflush(stdout);
        continue;
      }
      auto optimizer = com::createObject<IDispatch>("TarnexSetup.SimplexOptimizer");
      auto sink = ScoreSink::make(bowl(std::stod(line)));
      Connection connection(optimizer.get(), sink.get());
      com::callMethod(optimizer.get(), "SetVertices",
                      {vertices(startPoints()), reals(scoresOf(sink->function, startPoints()))});
      Variant score, iterations(500);
      Variant parameters =
          com::callMethod(optimizer.get(), "Minimize", {Variant::byRef(&score), Variant::byRef(&iterations)});
      com::SafeArray array(parameters.Detach().parray);
      std::printf("%ld %.4f %.3f %.3f\n", static_cast<long>(iterations.toLong()), score.toDouble(), array.at<double>(1),
                  array.at<double>(2));
    } catch (const com::ComError& e) { std::printf("refused %s\n", e.what()); }
    std::fflush(stdout);
  }
  return 0;
}
