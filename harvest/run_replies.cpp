// How a run takes the service's replies: a page goes on, a stop stops, a
// human check or a refusal ends the run, and a page given up is left out
// once, but twice in a row means the service itself is down.
#include "harvest/my_thread.h"

namespace orvane {

bool TMyThread::TakeReply(const PageReply& reply, const std::string& what) {
  EndWaitNotice();
  switch (reply.outcome) {
    case PageOutcome::Page:
      givenUpInARow_ = 0;
      unconfirmed_ = 0;
      return true;
    case PageOutcome::Stopped:
      return false;
    case PageOutcome::HumanCheck:
      FailRun(kHumanCheck, what + ": " + reply.cause);
      return false;
    case PageOutcome::FileFault:
      FailRun(kTempFileFailed, reply.cause);
      return false;
    case PageOutcome::Refused:
      ServiceFailed(reply, what);
      return false;
    case PageOutcome::GaveUp:
      break;
  }
  if (givenUpInARow_++ > 0) {
    // Nothing has come back since the last page given up: the service
    // itself is down, not one company's pages.
    ServiceFailed(reply, what);
    return false;
  }
  NoteLeftOut(what + ": " + reply.cause);
  return false;
}

void TMyThread::ServiceFailed(const PageReply& reply, const std::string& what) {
  if (host_.FHarvestResult <= kCompaniesWritten) {
    trouble_ = reply.failure;
    troubleStatus_ = reply.status;
  }
  FailRun(kServiceFailed, what + ": " + reply.cause);
}

bool TMyThread::WarmUp() {
  const PageReply reply = session_.SearchForm();
  if (reply.outcome == PageOutcome::GaveUp) {
    ServiceFailed(reply, "search form");
    return false;
  }
  return TakeReply(reply, "search form");
}

bool TMyThread::ServiceAnswers() { return TakeReply(session_.SearchForm(), "search form"); }

}  // namespace orvane
