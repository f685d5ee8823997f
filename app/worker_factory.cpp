/*
 * Makes the harvest worker unstarted, with FreeOnTerminate set, and hands it to the caller for
 * Start.
 */
#include "worker_factory.h"

namespace orvane {

std::unique_ptr<TThread> HarvestWorkerFactory::Create(HarvestHost& host,
                                                      SelectionSnapshot selection,
                                                      HarvestSetup setup) {
  auto worker = std::make_unique<TMyThread>(true, host, std::move(selection), std::move(setup));
  worker->FreeOnTerminate = true;
  return worker;
}

}  // namespace orvane
