// Where Start gets the worker of a run. The program's factory makes the
// harvest worker; tests hand in workers that end when and how they are
// told, or a factory that fails.
#pragma once

#include <memory>

#include "harvest/harvest_host.h"
#include "harvest/my_thread.h"
#include "harvest/selection.h"
#include "harvest/thread.h"

namespace orvane {

class WorkerFactory {
 public:
  virtual ~WorkerFactory() = default;
  // The worker of one run, not started yet and set to free itself once
  // started. May throw.
  virtual std::unique_ptr<TThread> Create(HarvestHost& host, SelectionSnapshot selection,
                                          HarvestSetup setup) = 0;
  // Starts the worker's thread; throws when it cannot be made.
  virtual void Start(TThread& worker) { worker.Resume(); }
};

// The real one: a TMyThread.
class HarvestWorkerFactory final : public WorkerFactory {
 public:
  std::unique_ptr<TThread> Create(HarvestHost& host, SelectionSnapshot selection,
                                  HarvestSetup setup) override;
};

}  // namespace orvane
