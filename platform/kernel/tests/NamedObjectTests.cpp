/*
 * Checks that events and mutexes with names are shared between handles and processes, and what
 * happens to them when handles close or a process dies. A Peer process plays the other side: it
 * gets a command, acts and answers in text, and waiting for that answer orders the two processes.
 * Further tests cover the folder under the machine root that holds the objects' files.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "KeptHandles.h"
#include "Peer.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "testing/MachineRootTest.h"

namespace {

class NamedObjectTest : public kerneltest::KeptHandles<> {};

TEST_F(NamedObjectTest, SecondCreateOpensTheSameEventAndSaysItExisted) {
  HANDLE first = keep(CreateEvent(nullptr, TRUE, FALSE, "RozuzIvaCM0Pos"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  // Asks for auto-reset and a set state, the opposite of the first call, so the waits below show
  // whose settings count.
  HANDLE second = keep(CreateEvent(nullptr, FALSE, TRUE, "RozuzIvaCM0Pos"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);  // the creator's state, not ours
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // and the creator's manual reset
}

TEST_F(NamedObjectTest, ObjectGoesWithItsLastHandle) {
  HANDLE event = CreateEvent(nullptr, TRUE, TRUE, "evtJoyButtonPushed");
  CloseHandle(event);
  // The first event was created set. A clear one with no error shows that nothing of it outlived
  // its only handle.
  event = keep(CreateEvent(nullptr, TRUE, FALSE, "evtJoyButtonPushed"));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST_F(NamedObjectTest, NamesAreCaseSensitiveAndKindsApart) {
  keep(CreateEvent(nullptr, TRUE, FALSE, "Name"));
  keep(CreateEvent(nullptr, TRUE, FALSE, "name"));
  EXPECT_EQ(GetLastError(), 0u);
  // Names are kept apart by kind, so a mutex may share its name with an event.
  keep(CreateMutex(nullptr, FALSE, "Name"));
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(NamedObjectTest, EventKeepsItsStateForAProcessThatOpensItLater) {
  HANDLE event = keep(CreateEvent(nullptr, TRUE, TRUE, "RozuzIvaCM1"));
  // Created set and then reset, so the peer's "clear" reflects the later change and not the
  // initial state.
  ResetEvent(event);
  Peer peer({"event-state", "RozuzIvaCM1"});
  EXPECT_EQ(peer.answer(), "existed clear");
}

TEST_F(NamedObjectTest, EventSetInAnotherProcessWakesAWaiterHere) {
  // Manual reset keeps the event set, so the result is the same whether or not the waiter is
  // already waiting when the peer sets it.
  HANDLE event = keep(CreateEvent(nullptr, TRUE, FALSE, "shared-event"));
  struct Job {
    HANDLE event;
    DWORD result = 0;
  } job{event};
  HANDLE waiter = keep(CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        j->result = WaitForSingleObject(j->event, INFINITE);
        return 0;
      },
      &job, 0, nullptr));
  Peer peer({"set-event", "shared-event"});
  EXPECT_EQ(peer.answer(), "set");
  // The thread writes into the local job, so the test waits for it before reading the result.
  EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(job.result, WAIT_OBJECT_0);
}

TEST_F(NamedObjectTest, MutexHeldByAnotherProcessIsRefusedAndFreedWhenThatProcessIsKilled) {
  Peer peer({"hold-mutex", "TSpectrometerControllerMutex"});
  // The answer shows that the peer has created the mutex before this process opens it.
  ASSERT_EQ(peer.answer(), "created");

  HANDLE mutex = CreateMutex(nullptr, FALSE, "TSpectrometerControllerMutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);

  peer.kill();
  // An abandoned mutex still passes to the waiter, which is why ReleaseMutex succeeds next.
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  // With the peer dead this is the last handle, so the create below makes a new mutex and reports
  // no error.
  CloseHandle(mutex);

  mutex = keep(CreateMutex(nullptr, FALSE, "TSpectrometerControllerMutex"));
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(NamedObjectTest, InitialOwnerIsIgnoredForAMutexThatExists) {
  HANDLE mutex = keep(CreateMutex(nullptr, TRUE, "MutexCompUtil"));
  ASSERT_EQ(GetLastError(), 0u);
  // Released before the peer starts, so if the peer did take the mutex, the wait below would time
  // out.
  EXPECT_TRUE(ReleaseMutex(mutex));
  Peer peer({"hold-mutex", "MutexCompUtil"});
  ASSERT_EQ(peer.answer(), "existed");
  // The peer did not take it: the initial owner is ignored for an existing mutex.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST_F(NamedObjectTest, RuntimeFolderOthersMayEnterIsRefused) {
  keep(CreateEvent(nullptr, TRUE, FALSE, "probe"));
  auto folder = machineRootPath() / "run";
  // Mode 0755 lets group and others list and enter the folder, which is enough for the next create
  // to be refused. The mode is put back to owner-only at the end.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "another"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ::chmod(folder.c_str(), 0700);
}

TEST_F(NamedObjectTest, FilesOfNamedObjectsLieInTheTestsOwnRoot) {
  ASSERT_NE(keep(CreateMutex(nullptr, FALSE, "TestRootMutex")), nullptr);
  ASSERT_NE(keep(CreateEvent(nullptr, TRUE, FALSE, "TestRootEvent")), nullptr);
  const auto folder = machineRootPath() / "run";
  // One file for each of the two objects, and nothing else in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

}  // namespace
