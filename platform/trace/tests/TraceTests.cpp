#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Sets or clears TARNEX_TRACE for one test and puts the old value back.
class TraceVariable {
public:
    explicit TraceVariable(const char* value)
    {
        if (const char* old = std::getenv("TARNEX_TRACE"))
            previous_ = old;
        if (value)
            setenv("TARNEX_TRACE", value, 1);
        else
            unsetenv("TARNEX_TRACE");
    }
    ~TraceVariable()
    {
        if (previous_)
            setenv("TARNEX_TRACE", previous_->c_str(), 1);
        else
            unsetenv("TARNEX_TRACE");
    }

private:
    std::optional<std::string> previous_;
};

TEST(Trace, CaptureCollectsLinesAndPrintfFormats)
{
    trace::CaptureSink capture;
    trace::line("plain line");
    trace::printf("CComOwnedObject<%s>(): %x", "EDoc", 0x2au);
    trace::printf("ends with newline %d\n", 7);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"plain line", "CComOwnedObject<EDoc>(): 2a", "ends with newline 7"}));
}

TEST(Trace, PrintfKeepsLongLinesWhole)
{
    trace::CaptureSink capture;
    const std::string longText(5000, 'x');
    trace::printf("%s|%s", longText.c_str(), longText.c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], longText + "|" + longText);
}

TEST(Trace, InnerCaptureTakesOverAndHandsBack)
{
    trace::CaptureSink outer;
    trace::line("one");
    {
        trace::CaptureSink inner;
        trace::line("two");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
    }
    trace::line("three");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "three"}));
}

TEST(Trace, CaptureTakesLinesFromManyThreads)
{
    trace::CaptureSink capture;
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < linesPerThread; ++i)
                trace::printf("thread %d line %d", t, i);
        });
    for (auto& thread : threads)
        thread.join();

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), size_t{threadCount * linesPerThread});
    for (int t = 0; t < threadCount; ++t) {
        int next = 0;
        for (const auto& text : lines)
            if (text == "thread " + std::to_string(t) + " line " + std::to_string(next))
                ++next;
        EXPECT_EQ(next, linesPerThread) << "lines of thread " << t << " missing or out of order";
    }
}

TEST(Trace, WritesToStderrOnlyWhenEnabled)
{
    {
        TraceVariable disabled(nullptr);
        CaptureStderr();
        trace::line("hidden");
        EXPECT_EQ(GetCapturedStderr(), "");
    }
    {
        TraceVariable enabled("1");
        CaptureStderr();
        trace::printf("shown %d", 1);
        EXPECT_EQ(GetCapturedStderr(), "shown 1\n");
    }
}

TEST(Trace, CaptureKeepsLinesFromStderr)
{
    TraceVariable enabled("1");
    trace::CaptureSink capture;
    CaptureStderr();
    trace::line("captured");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"captured"});
}

}  // namespace
