/*
 * Runs WriteWorkbook on a thread of its own and hands the result to done on context's thread
 * through a queued call. An exception becomes a CannotWrite result carrying its message in both
 * languages. Start first joins any earlier thread, so it blocks until a previous job ends.
 */
#include "app/workbook_job.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace orvane {

void WorkbookJob::Start(QObject* context, WorkbookInput input, std::filesystem::path xlsx,
                        Done done) {
  // Assigning over a thread that is still joinable would call std::terminate.
  Wait();
  thread_ = std::thread(
      [context, input = std::move(input), xlsx = std::move(xlsx), done = std::move(done)] {
        WorkbookResult result;
        try {
          result = WriteWorkbook(input, xlsx);
        } catch (const std::exception& e) {
          // Out of memory, say: the CSV file is there all the same.
          result.status = WorkbookStatus::CannotWrite;
          result.errorEnglish = e.what();
          result.errorJapanese = e.what();
        }
        // The call is queued to context's thread, so done runs in its event loop and never on the
        // worker thread.
        QMetaObject::invokeMethod(
            context, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
      });
}

void WorkbookJob::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace orvane
