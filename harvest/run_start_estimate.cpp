// Before a new run of several searches: the first result page of every
// search, and what the whole harvest will take, told before the first
// company.
#include "harvest/my_thread.h"
#include "harvest/run_estimate.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {

// What goes wrong while estimating is the run's to meet: the run goes on
// without an estimate.
void TMyThread::TellEstimate() {
  const RunEstimate estimate = EstimateRun(
      selection_, ServiceSetupOf(setup_), StopRequest(), log_,
      [this](const EstimateProgress& progress) {
        ShowEstimateStatus(!progress.waiting.empty()
                               ? progress.waiting
                               : Cp932Literal("見込みを計算中：") + IntToStr(progress.search) +
                                     "/" + IntToStr(progress.searches));
      });
  if (estimate.end != EstimateEnd::Done) return;
  const std::string sentence = EstimateSentence(estimate, false);
  log_.Write("estimate: " + sentence);
  status_.estimate = Utf8ToCp932(EstimateSentence(estimate, true)).text;
  ShowEstimateStatus(Cp932Literal("見込み：") + status_.estimate);
}

// The status line alone: the run's progress has not begun.
void TMyThread::ShowEstimateStatus(const std::string& text) {
  Synchronize([this, &text] { host_.ShowStatus(text); });
}

}  // namespace orvane
