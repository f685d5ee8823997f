// A seam that fails the run's durable steps on purpose, in the spirit of a
// device that fails after N bytes: at the Nth write, sync, commit or
// removal, the step fails as the system would fail it, or the run stops
// dead as a crash would leave its files. Tests walk every step of a run
// this way; a run without the seam never asks.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class DurableStep {
  Write,   // A line is about to be written to the CSV file.
  Sync,    // Written, and about to be synced.
  Commit,  // A journal transaction is about to be committed.
  Remove,  // A finished run's journal is about to be removed.
};

enum class FaultAction {
  None,
  Fail,   // The step fails, as a full disk or an I/O error would fail it.
  Crash,  // Nothing more reaches the disk: SimulatedCrash is thrown.
};

class LedgerFaults {
 public:
  virtual ~LedgerFaults() = default;
  // Asked before each durable step; `what` says what the step is for.
  virtual FaultAction Before(DurableStep step, std::string_view what) = 0;
};

// What a crash leaves: thrown from a durable step, so that the run stops
// there with its files as they are.
struct SimulatedCrash : std::exception {
  const char* what() const noexcept override { return "simulated crash"; }
};

// Counts every durable step and acts at the Nth (from 1); 0 never acts.
// Keeps what each step was for, so that a test can name the point.
class NthStepFault : public LedgerFaults {
 public:
  NthStepFault(int at, FaultAction action) : at_(at), action_(action) {}

  FaultAction Before(DurableStep step, std::string_view what) override {
    steps_.push_back(Name(step) + std::string(what));
    return static_cast<int>(steps_.size()) == at_ ? action_ : FaultAction::None;
  }

  // Every step asked so far, as "kind: what".
  const std::vector<std::string>& Steps() const { return steps_; }

  static std::string Name(DurableStep step) {
    switch (step) {
      case DurableStep::Write:
        return "write: ";
      case DurableStep::Sync:
        return "sync: ";
      case DurableStep::Commit:
        return "commit: ";
      case DurableStep::Remove:
        return "remove: ";
    }
    return "";
  }

 private:
  int at_;
  FaultAction action_;
  std::vector<std::string> steps_;
};

}  // namespace orvane
