// The simplex optimizer as a script client meets it: created by ProgID, called by member
// name with by-reference arguments, its events answered by a late-bound sink.
#include <gtest/gtest.h>

#include <cmath>

#include "ScoreSink.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace setup_test {
namespace {

using com::Variant;

// Holds one optimizer created by ProgID and calls it late-bound. A search needs two things first:
// a simplex, given by start() or setVertices(), and one connected sink that scores each trial
// point while minimize() is running. Minimize leaves its final simplex in the object, so tests
// that need a fresh start either create a new optimizer or call start() again.
class SimplexOptimizerTest : public testing::MachineRootTest {
 protected:
  SimplexOptimizerTest() : optimizer(com::createObject<IDispatch>("TarnexSetup.SimplexOptimizer")) {}

  void setVertices(const Variant& values, const Variant& scores) {
    com::callMethod(optimizer.get(), "SetVertices", {values, scores});
  }
  // Scores every start point with f before handing both arrays over, because the optimizer takes
  // the scores of the first vertices from the caller and does not ask the sink for them.
  void start(const Function& f, const std::vector<std::vector<double>>& points = startPoints()) {
    setVertices(vertices(points), reals(scoresOf(f, points)));
  }
  struct Result {
    double score;
    LONG iterations;
    std::vector<double> parameters;
    LONG lowerBound;
  };
  // Minimize by name, FinalScore and Iterations passed by reference.
  Result minimize(LONG budget) {
    // Iterations goes both ways: the budget goes in and the number of iterations comes back in the
    // same variant.
    Variant score, iterations(budget);
    Variant parameters =
        com::callMethod(optimizer.get(), "Minimize", {Variant::byRef(&score), Variant::byRef(&iterations)});
    EXPECT_EQ(parameters.vt, VT_ARRAY | VT_R8);
    // Detach hands the array over to the SafeArray, so the variant no longer owns it.
    com::SafeArray array(parameters.Detach().parray);
    Result result{score.toDouble(), iterations.toLong(), {}, array.lbound()};
    // Runs from the array's own lower bound to its upper bound inclusive, so the copy is right for
    // any base; the base itself is kept in lowerBound for the tests to check.
    for (LONG i = array.lbound(); i <= array.ubound(); ++i) result.parameters.push_back(array.at<double>(i));
    return result;
  }
  std::string error(const std::function<void()>& call) {
    try {
      call();
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
      EXPECT_EQ(e.source(), "TarnexSetup.SimplexOptimizer");
      return e.description();
    }
    // A text of its own for success, so that it can't be mistaken for a failure with an empty
    // description.
    return "no error";
  }
  LONG nDims() { return com::getProperty(optimizer.get(), "nDims").toLong(); }

  com::ComPtr<IDispatch> optimizer;
};

TEST_F(SimplexOptimizerTest, NewObjectHasNoSimplexAndTheDefaultTolerance) {
  // Before any vertices are set the dimension reads -1, not 0.
  EXPECT_EQ(nDims(), -1);
  EXPECT_EQ(com::getProperty(optimizer.get(), "Tolerance").toDouble(), 0.001);
  com::putProperty(optimizer.get(), "Tolerance", Variant(0.0));
  EXPECT_EQ(com::getProperty(optimizer.get(), "Tolerance").toDouble(), 0.0);
  com::ComPtr<ISimplexOptimizer> early = optimizer.query<ISimplexOptimizer>();
  // The early-bound call returns the HRESULT directly instead of throwing. Zero is a valid
  // tolerance and a negative one is not; the refused value must leave the stored 0.0 as it was.
  EXPECT_EQ(early->put_Tolerance(-0.5), E_INVALIDARG);
  EXPECT_EQ(com::getProperty(optimizer.get(), "Tolerance").toDouble(), 0.0);
  EXPECT_EQ(error([&] { com::callMethod(optimizer.get(), "GetVertices", {Variant::byRef(nullptr)}); }),
            "Not implemented");
}

TEST_F(SimplexOptimizerTest, MinimizeNeedsAValidSimplexAndItsReferences) {
  auto sink = ScoreSink::make(bowl(10));
  // The sink is connected before the first attempt, so that the missing simplex is the only reason
  // left for the refusal.
  Connection connection(optimizer.get(), sink.get());
  EXPECT_EQ(error([&] { minimize(500); }), "SimplexOptimizer: Not properly initialized");
  start(bowl(10));
  auto early = optimizer.query<ISimplexOptimizer>();
  double score = 0;
  LONG iterations = 500;
  Variant parameters;
  // Each required pointer is left out in turn, with the simplex and the sink both in place. The
  // handler must not have been asked before the refusal.
  EXPECT_EQ(early->Minimize(nullptr, &iterations, &parameters), E_POINTER);
  EXPECT_EQ(early->Minimize(&score, nullptr, &parameters), E_POINTER);
  EXPECT_EQ(early->Minimize(&score, &iterations, nullptr), E_POINTER);
  EXPECT_EQ(sink->evaluations, 0);
}

TEST_F(SimplexOptimizerTest, GoldenRunsEndWhereTheSearchAlwaysEnds) {
  struct Case {
    double offset;
    LONG iterations;
    double score;
    // With offset 10 the search stops after 24 iterations, at 10.0017 and near (1, -2). With
    // offset 0 it runs for 239 and must reach (1, -2) exactly, since a closeness of 0 makes
    // EXPECT_NEAR demand equality.
    double a, b, closeness;
  } cases[] = {{10, 24, 10.0017, 1.006, -1.959, 0.0005}, {0, 239, 0, 1, -2, 0}};
  for (const auto& c : cases) {
    // A new object for each case, so neither the simplex nor the sink of the case before has a
    // part in the count.
    optimizer = com::createObject<IDispatch>("TarnexSetup.SimplexOptimizer");
    auto sink = ScoreSink::make(bowl(c.offset));
    Connection connection(optimizer.get(), sink.get());
    start(sink->function);
    EXPECT_EQ(nDims(), 2);
    Result result = minimize(500);
    EXPECT_EQ(result.iterations, c.iterations) << c.offset;
    // In these runs each iteration costs one event, so the sink's own count must agree with the
    // one reported.
    EXPECT_EQ(sink->evaluations, c.iterations) << c.offset;
    EXPECT_NEAR(result.score, c.score, 0.00005) << c.offset;
    ASSERT_EQ(result.parameters.size(), 2u);
    EXPECT_NEAR(result.parameters[0], c.a, c.closeness) << c.offset;
    EXPECT_NEAR(result.parameters[1], c.b, c.closeness) << c.offset;
    // Both the returned array and the one passed to the handler start at index 1.
    EXPECT_EQ(result.lowerBound, 1);
    EXPECT_EQ(sink->lowerBound, 1);
  }
}

TEST_F(SimplexOptimizerTest, ASecondMinimizeContinuesFromTheSimplexTheFirstLeft) {
  auto sink = ScoreSink::make(bowl(10));
  Connection connection(optimizer.get(), sink.get());
  start(sink->function);
  Result first = minimize(500);
  sink->evaluations = 0;
  Result second = minimize(500);
  // The simplex left by the first run already meets the tolerance, so no event is fired and the
  // budget of 500 comes back as 0.
  EXPECT_EQ(sink->evaluations, 0);
  EXPECT_EQ(second.iterations, 0);
  EXPECT_EQ(second.score, first.score);
  EXPECT_EQ(second.parameters, first.parameters);

  // Without a tolerance it goes on where it stopped, and gets better.
  com::putProperty(optimizer.get(), "Tolerance", Variant(0.0));
  // With a tolerance of 0 the search no longer counts as finished and uses up the whole budget of
  // 20.
  Result third = minimize(20);
  EXPECT_EQ(third.iterations, 20);
  EXPECT_LT(third.score, first.score);
}

TEST_F(SimplexOptimizerTest, BudgetZeroStillTakesOneStepAndANegativeBudgetNone) {
  {
    auto sink = ScoreSink::make(bowl(10));
    Connection connection(optimizer.get(), sink.get());
    start(sink->function);
    Result result = minimize(0);
    // The handler was asked at least once, yet the count comes back as 0, so with this budget
    // Iterations does not tell how many evaluations were made.
    EXPECT_EQ(result.iterations, 0);
    EXPECT_GE(sink->evaluations, 1);
    EXPECT_LT(result.score, bowl(10)({0.5, 0}));
  }
  optimizer = com::createObject<IDispatch>("TarnexSetup.SimplexOptimizer");
  auto sink = ScoreSink::make(bowl(10));
  Connection connection(optimizer.get(), sink.get());
  // The best vertex is the last one.
  start(sink->function, {{0, 0}, {0.5, 0}, {1, -1}});
  Result result = minimize(-3);
  EXPECT_EQ(sink->evaluations, 0);
  EXPECT_EQ(result.iterations, -3);
  EXPECT_EQ(result.score, 11);
  EXPECT_EQ(result.parameters, (std::vector<double>{1, -1}));
}

TEST_F(SimplexOptimizerTest, MinimizeWantsExactlyOneSink) {
  // The simplex is valid from the start, so both refusals are about the sinks: first none is
  // connected, then two are.
  start(bowl(10));
  const std::string text =
      "SimplexOptimizer: In order for minimization to work, exactly one client must handle Optimizer events";
  EXPECT_EQ(error([&] { minimize(500); }), text);
  auto one = ScoreSink::make(bowl(10)), two = ScoreSink::make(bowl(10));
  Connection first(optimizer.get(), one.get()), second(optimizer.get(), two.get());
  EXPECT_EQ(error([&] { minimize(500); }), text);
  // Neither of the two sinks may have been asked before the refusal.
  EXPECT_EQ(one->evaluations + two->evaluations, 0);
}

TEST_F(SimplexOptimizerTest, TheEventSourceHoldsAtMostFiveSinks) {
  com::ComPtr<IConnectionPoint> point;
  COM_CHECK(
      optimizer.query<IConnectionPointContainer>()->FindConnectionPoint(DIID_ISimplexOptimizerEvents, point.out()));
  auto sink = ScoreSink::make(bowl(0));
  DWORD cookie = 0;
  // The same sink counts once for every Advise, so five connections of one object fill the source
  // and the sixth is refused.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(point->Advise(sink.get(), &cookie), S_OK);
  EXPECT_EQ(point->Advise(sink.get(), &cookie), CONNECT_E_ADVISELIMIT);
}

TEST_F(SimplexOptimizerTest, VerticesAreReadWhateverTheirLowerBounds) {
  // The pairs are the lower bounds of the vertex index and of the parameter index. The scores take
  // the first one, since they are indexed by vertex. All three layouts must give the same 24
  // iterations.
  for (auto [lower1, lower2] : {std::pair<LONG, LONG>{1, 0}, {0, 0}, {1, 1}}) {
    optimizer = com::createObject<IDispatch>("TarnexSetup.SimplexOptimizer");
    auto sink = ScoreSink::make(bowl(10));
    Connection connection(optimizer.get(), sink.get());
    setVertices(vertices(startPoints(), lower1, lower2), reals(scoresOf(sink->function, startPoints()), lower1));
    Result result = minimize(500);
    EXPECT_EQ(result.iterations, 24) << lower1 << lower2;
    EXPECT_NEAR(result.score, 10.0017, 0.00005) << lower1 << lower2;
  }
}

TEST_F(SimplexOptimizerTest, MalformedArraysAreRefusedAndTheOldSimplexKept) {
  auto sink = ScoreSink::make(bowl(10));
  Connection connection(optimizer.get(), sink.get());
  start(sink->function);
  struct Case {
    Variant values, scores;
    // Each row breaks one rule: not an array, the wrong number of dimensions, no vertices, 3
    // vertices with 2 scores, 3 vertices of 3 parameters where 4 are needed, and texts in place of
    // numbers. The texts are refused even though they read as digits.
    const char* text;
  } cases[] = {
      {Variant(1.0), reals({1, 2, 3}),
       "SimplexOptimizer: Vertices Values must be 2 dimensional array and Scores a 1 dimensional array"},
      {vertices(startPoints()), Variant("1,2,3"),
       "SimplexOptimizer: Vertices Values must be 2 dimensional array and Scores a 1 dimensional array"},
      {reals({1, 2, 3}), reals({1, 2, 3}), "SimplexOptimizer: Vertices Values arg must be 2 dimensional array"},
      {vertices(startPoints()), vertices(startPoints()),
       "SimplexOptimizer: Vertices Scores arg must be 1 dimensional array"},
      {vertices({}), reals({}), "SimplexOptimizer::Vertices: dimension must be at least 1"},
      {vertices(startPoints()), reals({1, 2}), "SimplexOptimizer::Vertices: Incompatible array sizes"},
      {vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), reals({1, 2, 3}),
       "SimplexOptimizer::Vertices: Need 1 more vertex than dimension"},
      {vertices(startPoints()),
       com::Variant::fromArray(com::SafeArray::of(VT_BSTR, std::vector<std::string>{"1", "2", "3"}).Detach()),
       "SimplexOptimizer: Vertices Values and Scores must hold numbers"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error([&] { setVertices(c.values, c.scores); }), c.text);
    // The good simplex has 2 dimensions, so a refused array that had been stored in part could
    // show up here.
    EXPECT_EQ(nDims(), 2) << c.text;
  }
  Result result = minimize(500);
  // The same 24 iterations as a first search show that the old values and scores are intact, not
  // just the dimension.
  EXPECT_EQ(result.iterations, 24);
}

TEST_F(SimplexOptimizerTest, NumbersOfOtherTypesAndArraysByReferenceAreConverted) {
  auto sink = ScoreSink::make(bowl(10));
  Connection connection(optimizer.get(), sink.get());
  // Whole numbers in a Long array, scores as variants holding numbers of several types.
  SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
  SAFEARRAY* longs = SafeArrayCreate(VT_I4, 2, bounds);
  const LONG points[3][2] = {{0, 0}, {2, 0}, {0, 1}};
  for (LONG v = 0; v < 3; ++v)
    for (LONG j = 0; j < 2; ++j) {
      // The indices go in the order of the bounds, vertex first and parameter second.
      const LONG at[2] = {v, j};
      SafeArrayPutElement(longs, at, &points[v][j]);
    }
  Variant values = Variant::fromArray(longs);
  com::SafeArray scores = com::SafeArray::vector(VT_VARIANT, 3);
  scores.put(0, Variant(15));
  scores.put(1, Variant(15.0f));
  scores.put(2, Variant(static_cast<short>(19)));
  Variant scoreArray = Variant::fromArray(scores.Detach());
  // The values go in as a reference to another variant, which has to stay alive until the call
  // returns.
  setVertices(Variant::byRef(&values), scoreArray);
  EXPECT_EQ(nDims(), 2);
  EXPECT_NEAR(minimize(500).score, 10, 0.01);
}

TEST_F(SimplexOptimizerTest, AHandlerMayReadTheObjectButNotRestartIt) {
  auto sink = ScoreSink::make(bowl(10));
  Connection connection(optimizer.get(), sink.get());
  start(sink->function);
  std::vector<LONG> seen;
  std::string setVerticesError, minimizeError;
  // Runs inside the event, while the outer Minimize is still waiting for its score.
  sink->during = [&] {
    seen.push_back(nDims());
    // Once is enough for the two refused calls, while nDims is read at every event.
    if (sink->evaluations == 1) {
      setVerticesError = error([&] { start(bowl(0)); });
      minimizeError = error([&] { minimize(10); });
    }
  };
  Result result = minimize(500);
  // The refused SetVertices carried the scores of another function; the usual 24 iterations show
  // that none of it reached the running search.
  EXPECT_EQ(result.iterations, 24);
  EXPECT_EQ(seen, std::vector<LONG>(24, 2));
  EXPECT_EQ(setVerticesError, "SimplexOptimizer: Not allowed while a minimization runs");
  EXPECT_EQ(minimizeError, "SimplexOptimizer: Not allowed while a minimization runs");
}

TEST_F(SimplexOptimizerTest, AFailingHandlerEndsMinimizeWithItsText) {
  class FailingSink : public com::Object<com::Dual<ISimplexOptimizerEvents>> {
   public:
    HRESULT RecalculateScore(VARIANT, double*) override {
      // The boundary turns the thrown text into a failed HRESULT with error information, as a
      // client's own handler would return it.
      return com::boundary(ISimplexOptimizerEvents::iid, "Client", []() -> HRESULT { com::fail("no score today"); });
    }
  };
  auto sink = com::make<FailingSink>();
  Connection connection(optimizer.get(), sink.get());
  start(bowl(10));
  // The handler's text comes through, while error() checks that the source named is the optimizer
  // and not the client.
  EXPECT_EQ(error([&] { minimize(500); }), "no score today");
  EXPECT_EQ(nDims(), 2);
}

// A search ended by a failing handler leaves the stored simplex it started from, whole: the
// next Minimize runs the search a first one runs.
TEST_F(SimplexOptimizerTest, AFailedMinimizeLeavesTheSimplexItStartedFrom) {
  auto sink = ScoreSink::make(bowl(10));
  Connection connection(optimizer.get(), sink.get());
  start(sink->function);
  const Result expected = minimize(500);
  // The reference run has moved the stored simplex, so the start points must be set again before
  // the failing runs.
  start(sink->function);
  // Fails at the first, a middle and the next to last of the 24 evaluations. The simplex is not
  // set again in between, so a change left behind by any of the failures would alter the later
  // runs.
  for (int failAt : {1, 10, 23}) {
    sink->evaluations = 0;
    sink->failAt = failAt;
    EXPECT_NE(error([&] { minimize(500); }), "no error") << failAt;
    EXPECT_EQ(sink->evaluations, failAt);
  }
  sink->failAt = 0;
  sink->evaluations = 0;
  const Result again = minimize(500);
  EXPECT_EQ(sink->evaluations, expected.iterations);
  EXPECT_EQ(again.iterations, expected.iterations);
  EXPECT_EQ(again.score, expected.score);
  EXPECT_EQ(again.parameters, expected.parameters);
}

TEST_F(SimplexOptimizerTest, AnEarlyBoundSinkAnswersThroughItsReturnValue) {
  class BowlSink : public com::Object<com::Dual<ISimplexOptimizerEvents>> {
   public:
    HRESULT RecalculateScore(VARIANT Parameters, double* Score) override {
      com::SafeArray array;
      // The array belongs to the caller of the event, so the sink works on a copy of its own.
      SafeArrayCopy(Parameters.parray, reinterpret_cast<SAFEARRAY**>(&array));
      *Score = bowl(10)({array.at<double>(1), array.at<double>(2)});
      return S_OK;
    }
  };
  auto sink = com::make<BowlSink>();
  Connection connection(optimizer.get(), sink.get());
  start(bowl(10));
  EXPECT_EQ(minimize(500).iterations, 24);
}

TEST_F(SimplexOptimizerTest, TheClassIsAggregatable) {
  com::ComPtr<IUnknown> inner;
  auto outer = ScoreSink::make(bowl(0));
  // The sink serves only as an outer object here and is not connected for events. Aggregation
  // requires the request to be for IUnknown; the optimizer's interface then comes from the inner
  // unknown.
  ASSERT_EQ(CoCreateInstance(CLSID_SimplexOptimizer, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()),
            S_OK);
  com::ComPtr<ISimplexOptimizer> optimizerInterface;
  ASSERT_EQ(inner->QueryInterface(ISimplexOptimizer::iid, optimizerInterface.outVoid()), S_OK);
  LONG n = 0;
  EXPECT_EQ(optimizerInterface->get_nDims(&n), S_OK);
  EXPECT_EQ(n, -1);
}

TEST_F(SimplexOptimizerTest, AScriptClientInASecondProcessRunsTheGoldenSearch) {
  // The script client runs in a process of its own, so the library is registered before it starts.
  COM_CHECK(com::registerServerLibrary(SETUP_AUTOMATION_LIBRARY));
  testing::PeerProcess peer(SETUP_SCRIPT_CLIENT, {});
  // The answer lists iterations, score and the two parameters, the same figures as in the
  // in-process golden runs.
  EXPECT_EQ(peer.ask("10"), "24 10.0017 1.006 -1.959");
  EXPECT_EQ(peer.ask("0"), "239 0.0000 1.000 -2.000");
}

}  // namespace
}  // namespace setup_test
