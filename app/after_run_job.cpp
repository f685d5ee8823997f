#include "app/after_run_job.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace orvane {

void AfterRunJob::Start(QObject* context, FinishedHarvest harvest, AfterHarvestOptions options,
                        Done done) {
  Wait();
  thread_ = std::thread([context, harvest = std::move(harvest), options = std::move(options),
                         done = std::move(done)] {
    AfterHarvestResult result;
    try {
      result = AfterHarvest(harvest, options);
    } catch (const std::exception& e) {
      // Out of memory, say: the harvest itself is complete all the same.
      result.warnings.push_back(e.what());
    }
    // Queued: the window's thread takes it up when it next returns to its
    // event loop, and drops it when the window has gone by then.
    QMetaObject::invokeMethod(
        context, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
  });
}

void AfterRunJob::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace orvane
