#include "thread.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include <condition_variable>
#include <mutex>

namespace orvane {
namespace {

// Threads of the process that have been started and not yet finished.
std::mutex g_liveMutex;
std::condition_variable g_liveChanged;
int g_liveThreads = 0;

void ThreadFinished() {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    --g_liveThreads;
  }
  g_liveChanged.notify_all();
}

}  // namespace

TThread::TThread(bool /*createSuspended*/) {
  // A derived class starts the thread itself (Resume) when it is not created
  // suspended, because Execute must not run before the object is complete.
}

TThread::~TThread() {
  if (thread_.joinable()) {
    Terminate();
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

void TThread::Resume() {
  if (started_) return;
  // Counted before the thread exists, since it may finish at once, and
  // taken back when no thread could be made.
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    ++g_liveThreads;
  }
  try {
    if (FreeOnTerminate) {
      // Nobody joins a self-deleting thread; it is accounted for in the
      // live count until its object is gone.
      std::thread(&TThread::Run, this).detach();
    } else {
      thread_ = std::thread(&TThread::Run, this);
    }
  } catch (...) {
    ThreadFinished();
    throw;
  }
  started_ = true;
}

void TThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool TThread::WaitForAllThreads(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(g_liveMutex);
  return g_liveChanged.wait_for(lock, timeout, [] { return g_liveThreads == 0; });
}

void TThread::Synchronize(const std::function<void()>& fn) {
  if (dispatcher_) {
    dispatcher_(fn);
  } else {
    fn();
  }
}

void TThread::Run() {
#ifndef _WIN32
  // The stop signals belong to the front end's thread that handles them: a
  // handler never lands in the worker (or the threads it starts) between a
  // failed system call and the check of its errno.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif
  const bool freeOnTerminate = FreeOnTerminate;
  Execute();
  if (freeOnTerminate) delete this;
  ThreadFinished();
}

}  // namespace orvane
