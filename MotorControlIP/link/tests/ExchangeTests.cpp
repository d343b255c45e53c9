/*
 * Drives the command exchange and the fast status reader against a scripted INet, with a virtual
 * clock in place of real waiting. A test scripts what the net will answer, runs the exchange
 * through send(), then compares the reply, the prompt flag, the text written, the number of reads
 * and the clock. The times follow from one 200 ms sleep between two reads. The fast status tests
 * build on the same fixture but feed the net a byte block whose contents reveal the offset of each
 * field.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "motorlink/CompumotorUtil.h"
#include "motorlinktesting/OnClock.h"
#include "motorlinktesting/ScriptedNet.h"
#include "com/HResult.h"
#include "testing/MachineRootTest.h"

namespace {

class ExchangeTest : public testing::MachineRootTest {
 protected:
  // Sends the command on the clock; the reply, the prompt flag and how it ended.
  ClockRun send(const std::string& command) {
    // If the exchange throws, errorPrompt keeps its earlier value; the failure is then read from
    // the returned run with errorText.
    return runOnClock(clock, [&] { errorPrompt = Send6KCommand(INetPtr(net), "Tag", command, reply); });
  }

  kernel::VirtualClock clock;
  LinkProcess process;
  com::ComPtr<ScriptedNet> net = com::make<ScriptedNet>();
  // Starts as a text that no case expects, so an empty reply proves that the exchange itself
  // cleared it.
  std::string reply = "unset";
  bool errorPrompt = false;
};

// One scripted conversation: each element of reads answers one Read, and endedAt counts
// milliseconds from the start of the exchange, not from the start of the clock.
struct ExchangeCase {
  const char* name;
  std::vector<std::string> reads;
  bool errorPrompt;
  std::string reply;
  int readCount;
  DWORD endedAt;
};

TEST_F(ExchangeTest, RepliesAndPromptsFromTheAnswerText) {
  // The reads are joined before they are searched, so an answer may be split anywhere. The reply
  // runs from behind the first star up to the prompt, without the line ends before the prompt; no
  // star before the prompt means an empty reply. The time is 200 ms for each read after the first:
  // four reads end at 3 * 200 = 600.
  const ExchangeCase cases[] = {
      {"ready", {"!2DRES\r\n*2DRES25000\r\n> "}, false, "2DRES25000", 1, 0},
      {"split in two",
       {"!@DRES\r\n*DRES25000,", "25000,25000,36000\r\n> "},
       false,
       "DRES25000,25000,25000,36000",
       2,
       200},
      {"late prompt", {"", "", "*TCMDER", "!1FOO\r\n> "}, false, "TCMDER!1FOO", 4, 600},
      {"error prompt without star", {"!FOO\r\n? "}, true, "", 1, 0},
      {"error prompt with star", {"!K\r\n*REFUSED\r\n? "}, true, "REFUSED", 1, 0},
      {"both prompts: the error wins", {"!K\r\n> \r\n? "}, true, "", 1, 0},
      {"star after the prompt", {"!K\r\n> *late"}, false, "", 1, 0},
      {"multi-line reply keeps its inner line ends", {"*one\r\ntwo\r\n\r\n> "}, false, "one\r\ntwo", 1, 0},
      {"echo before the first star is dropped", {"!TCMDER\r\n*TCMDER*x\r\n> "}, false, "TCMDER*x", 1, 0},
      {"twentieth read",
       [] {
         // Nineteen empty reads put the prompt into the twentieth, after 19 * 200 = 3800 ms.
         std::vector<std::string> reads(19);
         reads.push_back("\r\n> ");
         return reads;
       }(),
       false, "", 20, 3800},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new net for each case starts readCount and calls from nothing.
    net = com::make<ScriptedNet>();
    net->reads.assign(c.reads.begin(), c.reads.end());
    // The clock runs on from case to case, so the start has to be subtracted below.
    DWORD start = GetTickCount();
    ClockRun run = send("!K");
    EXPECT_EQ(errorText(run), "");
    EXPECT_EQ(errorPrompt, c.errorPrompt);
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(net->readCount, c.readCount);
    EXPECT_EQ(run.endedAt - start, c.endedAt);
    // Exactly one Flush per exchange, however many reads it took.
    EXPECT_EQ(net->calls, std::vector<std::string>{"Flush"});
  }
}

TEST_F(ExchangeTest, LineEndsAreAddedUnlessTheCommandEndsInOne) {
  // A command that ends in a line feed, a carriage return or a colon goes out unchanged; otherwise
  // a line feed is added, even to an empty command.
  const std::pair<std::string, std::string> cases[] = {
      {"!K", "!K\n"}, {"!K\n", "!K\n"}, {"!K\r", "!K\r"}, {"!1V2:", "!1V2:"}, {"", "\n"}};
  for (const auto& [command, sent] : cases) {
    net->reads = {"\r\n> "};
    send(command);
    EXPECT_EQ(net->written.back(), sent);
  }
}

// The last read follows the last sleep: 21 reads with 20 sleeps of 200 ms between them end at
// 4000. The reply is emptied although the exchange fails.
TEST_F(ExchangeTest, NoPromptTimesOutAfter21ReadsAnd20Sleeps) {
  ClockRun run = send("!K");
  EXPECT_EQ(errorText(run), "Tag cmd(!K\n) err 0 (Communications timeout)");
  EXPECT_EQ(net->readCount, 21);
  EXPECT_EQ(run.endedAt, 4000u);
  EXPECT_EQ(reply, "");
}

TEST_F(ExchangeTest, AFloodWithoutAPromptIsBoundedThenTimesOut) {
  // One read of this size holds 1048576 characters and no prompt; the amount of text must not
  // change the number of reads before giving up.
  net->floodRead = std::string(1 << 20, 'x');
  ClockRun run = send("!K");
  EXPECT_EQ(errorText(run), "Tag cmd(!K\n) err 0 (Communications timeout)");
  EXPECT_EQ(net->readCount, 21);
}

TEST_F(ExchangeTest, WriteStatusesBelowZeroFailTheExchange) {
  // The status counts as a failure only below zero, so a positive 5 passes just as 0 does.
  const std::pair<SHORT, std::string> cases[] = {
      {5, ""},
      {0, ""},
      {-1, "Tag cmd(!K\n) err -1 (Bad Ethernet connection due to socket error)"},
      {-21, "Tag cmd(!K\n) err -21 (Unrecognized error code)"},
  };
  for (const auto& [status, error] : cases) {
    net->writeStatus = status;
    // Scripted anew each turn, because an exchange that fails at the write may leave the prompt
    // unread.
    net->reads = {"\r\n> "};
    EXPECT_EQ(errorText(send("!K")), error) << status;
  }
}

TEST_F(ExchangeTest, AFailedDispatchCallFailsAtOnceWithItsResultText) {
  net->failWrite = E_ACCESSDENIED;
  ClockRun run = send("!K");
  EXPECT_EQ(errorText(run), "Tag cmd(!K\n) err " + std::to_string(long(E_ACCESSDENIED)) + " (" +
                                com::systemMessage(E_ACCESSDENIED) + ")");
  // The clock has not moved: a failed call is reported without a sleep or another attempt.
  EXPECT_EQ(run.endedAt, 0u);
  net->failWrite = S_OK;
  net->failRead = E_UNEXPECTED;
  run = send("!K");
  EXPECT_NE(errorText(run).find(com::systemMessage(E_UNEXPECTED)), std::string::npos);
  // A read that fails is not repeated, unlike a read that merely brings no prompt.
  EXPECT_EQ(net->readCount, 1);
  // A null connection is reported as an error, not dereferenced. Cutting at 19 characters compares
  // the text up to the leading -2 of the code and leaves the rest open.
  EXPECT_EQ(errorText(runOnClock(clock, [&] { Send6KCommand(nullptr, "Tag", "!K", reply); })).substr(0, 19),
            "Tag cmd(!K\n) err -2");
}

TEST_F(ExchangeTest, WithoutTheCommandLockEveryExchangeFailsWithItsSystemText) {
  // A runtime folder that others may read is refused for named objects.
  std::filesystem::path run = machineRootPath() / "run";
  std::filesystem::permissions(run, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  // Built while the folder is still readable by the group, so this process object gets no command
  // lock. Restoring the permission before the exchanges shows that the lock is not made later.
  LinkProcess broken;
  std::filesystem::permissions(run, std::filesystem::perms::group_read, std::filesystem::perm_options::remove);
  ASSERT_EQ(broken.commandLock(), nullptr);
  net->reads = {"\r\n> "};
  // The second turn proves that the system error is kept with the missing lock and does not fade
  // after its first report.
  for (int exchange = 0; exchange < 2; ++exchange) {
    ClockRun run = runOnClock(clock, [&] { Send6KCommand(INetPtr(net), "Tag", "!K", reply); });
    EXPECT_EQ(errorText(run), "Tag cmd(!K\n) err 5 (Access is denied.)");
  }
  EXPECT_EQ(net->written.size(), 0u);
}

// Codes without a text of their own, here -21 and the positive 5, share one fallback text.
TEST(Com6srvErrorTextTest, NamesEveryStatusOfTheTable) {
  const std::pair<long, const char*> cases[] = {
      {0, "Communications timeout"},
      {-1, "Bad Ethernet connection due to socket error"},
      {-2, "Ethernet connection was shut down"},
      {-3, "Connection attempt failed"},
      {-5, "Ethernet or RS232 connection not yet established"},
      {-11, "Invalid parameter passed to function"},
      {-13, "Unable to create or connect Ethernet fast status socket"},
      {-15, "Unable to create or connect Ethernet command socket"},
      {-17, "SetWatchdog returns this error when Windows runs out of timers."},
      {-20, "SendFileBlocking was canceled"},
      {-21, "Unrecognized error code"},
      {5, "Unrecognized error code"},
  };
  for (auto [status, text] : cases) EXPECT_EQ(Com6srvErrorText(status), text) << status;
}

class FastStatusTest : public ExchangeTest {
 protected:
  // Fills byte i with the low eight bits of i, so a field's value tells its offset. Bytes 100 to
  // 103 are then replaced by axisStatus, lowest byte first, if the block is long enough to hold
  // them; with the default they become zero.
  void setBlock(std::size_t size, std::uint32_t axisStatus = 0) {
    auto array = com::SafeArray::vector(VT_UI1, static_cast<ULONG>(size));
    for (LONG i = 0; i < LONG(size); ++i) array.put<BYTE>(i, BYTE(i));
    for (int b = 0; b < 4 && size >= 104; ++b) array.put<BYTE>(100 + b, BYTE(axisStatus >> (8 * b)));
    // Detach gives up the array, so the variant becomes its owner.
    net->block = com::Variant::fromArray(array.Detach());
  }
  FastStatusStruct record{};
};

TEST_F(FastStatusTest, ABlockOfAnotherTypeOrSizeIsRefusedAndTheRecordStays) {
  // A marker value: it must survive every refused block, which shows that the record is not partly
  // filled.
  record.SystemStatus = 77;
  net->block = com::Variant(3L);
  EXPECT_THROW(
      try { ReadFastStatus(INetPtr(net), record, false); } catch (const std::runtime_error& e) {
        // The 3 in the message is the variant type VT_I4 of a long, not the value 3L. The rethrow
        // lets EXPECT_THROW see the exception after its text was checked.
        EXPECT_STREQ(e.what(), "GetFastStatus returns variant of type 3");
        throw;
      },
      std::runtime_error);
  net->block = com::Variant();
  EXPECT_THROW(ReadFastStatus(INetPtr(net), record, false), std::runtime_error);
  setBlock(279);
  try {
    ReadFastStatus(INetPtr(net), record, true);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GetFastStatus returned a block of 279 bytes, not 280");
  }
  EXPECT_EQ(record.SystemStatus, 77u);
  // Of the three reads so far only the last passed true, and only that one asked the net for a new
  // block.
  EXPECT_EQ(net->fastStatusRequests, 1);
  // A block longer than 280 bytes is accepted. SystemStatus comes from offset 0x84 = 132, whose
  // bytes 84 85 86 87 read lowest first give 0x87868584; the encoder position starts at 0x24 = 36.
  setBlock(300);
  ReadFastStatus(INetPtr(net), record, false);
  EXPECT_EQ(record.SystemStatus, 0x87868584u);
  EXPECT_EQ(record.EncoderPosition[0], 0x27262524);
}

TEST_F(FastStatusTest, ConditionCodesTakeTheFirstMatchingBit) {
  // The pairs fix the precedence: shutdown and limit beat moving, stall beats fault, and fault
  // beats limit.
  const std::pair<std::uint32_t, int> cases[] = {
      {IsMoving | IsShutdown, AxisShutdown},
      {IsMoving | PosDirHwLimit, AxisAtLimit},
      {IsStalled | IsFaulted, AxisStalled},
      {IsFaulted | NegDirHwLimit, AxisFault},
      {NegDirHwLimit, AxisAtLimit},
      {IsMoving, AxisMoving},
      {InTargetZone | NegativeDirection, AxisStopped},
  };
  for (auto [bits, code] : cases) {
    setBlock(280, bits);
    // A new cache cannot carry over the code of the previous bits, and after the advance a
    // LastRefresh equal to the present tick shows that this call read the block.
    FastStatusCache cache;
    clock.advance(10);
    EXPECT_EQ(AxisConditionCode(0, INetPtr(net), cache), code) << bits;
    EXPECT_EQ(cache.LastRefresh, GetTickCount());
  }
}

}  // namespace
