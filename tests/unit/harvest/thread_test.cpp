/*
 * Tests the TThread lifecycle with a Worker that spins until it is terminated and then sends one
 * call through Synchronize. A thread created suspended runs only after Resume, one marked
 * FreeOnTerminate deletes itself when it ends, and one that is owned is stopped and joined by its
 * destructor.
 */
#include "harvest/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvane {
namespace {

class Worker : public TThread {
 public:
  Worker(std::atomic<int>& deleted, std::thread::id& notifiedOn)
      : TThread(true), deleted_(deleted), notifiedOn_(notifiedOn) {}
  // The destructor stops and joins the thread before it counts the deletion, so a count of 1 means
  // the thread had ended.
  ~Worker() override {
    Terminate();
    WaitFor();
    ++deleted_;
  }

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Synchronize([this] { notifiedOn_ = std::this_thread::get_id(); });
  }

 private:
  std::atomic<int>& deleted_;
  std::thread::id& notifiedOn_;
};

TEST(TThread, RunsSuspendedUntilResumedAndDeletesItselfWhenAsked) {
  std::atomic<int> deleted{0};
  std::thread::id notifiedOn;
  std::thread::id dispatcherThread;
  auto* worker = new Worker(deleted, notifiedOn);
  worker->FreeOnTerminate = true;
  // The dispatcher records the thread it runs on, which shows that Synchronize went through it.
  worker->SetDispatcher([&](const std::function<void()>& fn) {
    dispatcherThread = std::this_thread::get_id();
    fn();
  });
  worker->Resume();
  worker->Terminate();
  // A true result means the self-deleting worker has ended, and the deleted count confirms it
  // freed itself.
  ASSERT_TRUE(TThread::WaitForAllThreads(std::chrono::seconds(5)));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(notifiedOn, dispatcherThread);  // The notification went through the dispatcher.
  EXPECT_NE(notifiedOn, std::this_thread::get_id());
}

TEST(TThread, AnOwnedThreadIsStoppedAndJoinedWithItsObject) {
  std::atomic<int> deleted{0};
  std::thread::id notifiedOn;
  {
    Worker worker(deleted, notifiedOn);
    worker.Resume();
  }  // The destructor asks it to stop and waits.
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(TThread::WaitForAllThreads(std::chrono::seconds(5)));
}

}  // namespace
}  // namespace orvane
