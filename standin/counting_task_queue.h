// The server's connection threads, counting each connection handed to
// them: the server hands over one task per accepted connection.
#pragma once

#include <httplib.h>

#include <functional>

namespace orvane::standin {

class CountingTaskQueue : public httplib::TaskQueue {
 public:
  CountingTaskQueue(std::size_t threads, std::function<void()> onConnection)
      : pool_(threads), onConnection_(std::move(onConnection)) {}

  void enqueue(std::function<void()> task) override {
    onConnection_();
    pool_.enqueue(std::move(task));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::function<void()> onConnection_;
};

}  // namespace orvane::standin
