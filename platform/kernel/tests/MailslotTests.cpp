/*
 * Checks mailslots from the reader's side: message boundaries, sender, name ownership, size limits
 * and read time-outs. Messages come from a Peer process or from a write handle in the same
 * process, and the static read helper turns each result into text that can be compared. The
 * time-out test runs its reads on a second thread while the test thread moves a virtual clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "KeptHandles.h"
#include "Peer.h"
#include "kernel/File.h"
#include "kernel/Mailslot.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"
#include "testing/MachineRootTest.h"

namespace {

class MailslotTest : public kerneltest::KeptHandles<> {
 protected:
  HANDLE writer(const char* path) {
    return keep(
        CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  // Failures come back as "error " plus the error code, so a single comparison covers both
  // outcomes. The buffer takes messages of up to 64 bytes.
  static std::string read(HANDLE slot) {
    char buffer[64];
    DWORD count = 0;
    if (!ReadFile(slot, buffer, sizeof buffer, &count, nullptr)) return "error " + std::to_string(GetLastError());
    return std::string(buffer, count);
  }
};

TEST_F(MailslotTest, MessagesFromAnotherProcessKeepTheirBoundariesAndSender) {
  HANDLE slot = keep(CreateMailslot("\\\\.\\mailslot\\Corvane\\JyVelMapper", 0, 0, nullptr));
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  // The peer spells the name in lower case and still reaches the slot.
  Peer peer({"write-mailslot", "corvane\\jyvelmapper", "one", "three", "fifteen letters"});
  ASSERT_EQ(peer.answer(), "written 3");

  DWORD next = 0, count = 0;
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, nullptr));
  EXPECT_EQ(count, 3u);
  // The next size is that of the first unread message: "one" has 3 bytes.
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(read(slot), "one");
  EXPECT_EQ(read(slot), "three");
  DWORD sender = 0;
  // Asked after a read, while "fifteen letters" is still queued.
  ASSERT_TRUE(GetMailslotClientProcessId(slot, &sender));
  EXPECT_EQ(sender, static_cast<DWORD>(peer.pid()));
  EXPECT_EQ(read(slot), "fifteen letters");
  ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, nullptr));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(next, MAILSLOT_NO_MESSAGE);
}

TEST_F(MailslotTest, OneReaderPerName) {
  keep(CreateMailslot("\\\\.\\mailslot\\MtrBtnJyPress", 12, 0, nullptr));
  EXPECT_EQ(CreateMailslot("\\\\.\\mailslot\\mtrbtnjypress", 12, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST_F(MailslotTest, NameIsFreeAgainWhenTheReaderCloses) {
  // Not given to keep, because the test closes it itself and TearDown would close it a second
  // time.
  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\MtrBtnJyPress", 12, 0, nullptr);
  CloseHandle(slot);
  EXPECT_EQ(CreateFile("\\\\.\\mailslot\\MtrBtnJyPress", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(keep(CreateMailslot("\\\\.\\mailslot\\MtrBtnJyPress", 12, 0, nullptr)), INVALID_HANDLE_VALUE);
}

TEST_F(MailslotTest, ReadsRefuseWhatTheyCannotHold) {
  HANDLE slot = keep(CreateMailslot("\\\\.\\mailslot\\small", 12, 0, nullptr));
  HANDLE out = writer("\\\\.\\mailslot\\small");
  DWORD count = 0;
  // The slot was made with a time-out of 0, so reading it while empty fails at once.
  EXPECT_EQ(read(slot), "error " + std::to_string(ERROR_SEM_TIMEOUT));
  // 13 bytes exceed the slot's maximum of 12; the 12-byte write below just fits.
  EXPECT_FALSE(WriteFile(out, "thirteen char", 13, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(WriteFile(out, "twelve chars", 12, &count, nullptr));
  char small[4];
  EXPECT_FALSE(ReadFile(slot, small, sizeof small, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The read into 4 bytes failed without using up the message, so it is still here whole.
  EXPECT_EQ(read(slot), "twelve chars");
}

TEST_F(MailslotTest, ReadWaitsForItsTimeOut) {
  kernel::VirtualClock clock;
  HANDLE slot = keep(CreateMailslot("\\\\.\\mailslot\\patient", 0, 2000, nullptr));
  struct Job {
    HANDLE slot;
    std::string text;
  } job{slot, {}};
  auto reader = [](void* p) -> DWORD {
    auto* j = static_cast<Job*>(p);
    // The static helper runs on this thread, so the GetLastError inside it belongs to the read
    // that failed.
    j->text = read(j->slot);
    return 0;
  };
  HANDLE thread = keep(CreateThread(nullptr, 0, reader, &job, 0, nullptr));
  // One millisecond short of the 2000 the reader still waits; the next advance completes the
  // time-out.
  clock.advance(1999);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  clock.advance(1);
  WaitForSingleObject(thread, INFINITE);
  EXPECT_EQ(job.text, "error " + std::to_string(ERROR_SEM_TIMEOUT));

  thread = keep(CreateThread(nullptr, 0, reader, &job, 0, nullptr));
  // Halfway through the second wait a message arrives, and the read returns it instead of timing
  // out.
  clock.advance(1000);
  DWORD count = 0;
  WriteFile(writer("\\\\.\\mailslot\\patient"), "late", 4, &count, nullptr);
  WaitForSingleObject(thread, INFINITE);
  EXPECT_EQ(job.text, "late");
}

}  // namespace
