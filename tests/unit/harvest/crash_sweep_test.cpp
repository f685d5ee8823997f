// A run stopped dead at every durable step it makes (each write and sync of
// a line, each journal commit, the removal of a finished journal), or
// failed there as a full disk would fail it, and the run that goes on from
// what it left: the file must end as one uninterrupted run wrote it, with
// the same result, and no company read twice but the one in hand.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "fake_service.h"
#include "harvest/ledger_faults.h"
#include "harvest/my_thread.h"
#include "harvest/run_ledger.h"
#include "selections.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::FakeService;

const std::string kFailing = "https://svc.test/TAKKEN/ksGaiyo.do?sv_licenseNo=14000004";

std::string OfficePage(const std::string& name) {
  std::string html = "<table class=\"re_office\">\n<tr>\n<td>" + name +
                     "</td>\n<td>〒２２０－０００１<br />神奈川県横浜市西区１</td>\n<td>-</td>\n"
                     "<td>045-000-0000</td>\n";
  for (int line = 5; line < 40; ++line) html += "<td>-</td>\n";
  return html + "<tr bgcolor=\"#ffffff\">\n<td>1</td>\n</tr>\n</table>\n</html>\n";
}

// Two prefectures by two categories: the first prefecture's searches find
// nothing, the second's list 51 rows on two pages, the same rows under both
// categories. One company's page never comes, one row is a branch with its
// office page.
FakeService Service() {
  FakeService service;
  service.listedIn = {"14"};
  for (int i = 1; i <= 51; ++i) {
    const std::string n = std::to_string(i);
    service.rows.push_back(
        {"14" + std::string(6 - n.size(), '0') + n, "主たる営業所", "神奈川県知事"});
  }
  service.rows[5].office = "横浜支店";
  service.officePages["14000006"] = OfficePage("横浜支店");
  return service;
}

struct RunResult {
  int result = kNothingWritten;
  std::string csv;
};

class CrashSweep : public testing::Test {
 protected:
  // One run into the sandbox's file, going on with what is there when the
  // claim finds an unfinished run, as the command line does with --resume.
  RunResult Run(std::shared_ptr<LedgerFaults> faults, bool resumeIfUnfinished) {
    test::RecordingHost host;
    host.FSaveFileName = (sandbox_.Dir() / "out.csv").string();
    HarvestSetup setup;
    setup.service.host = "svc.test";
    setup.service.patience = std::chrono::minutes(0);
    setup.appDir = sandbox_.Dir();
    setup.fetcher = fetcher_;
    setup.pauser = std::make_shared<test::NoPause>();
    setup.faults = std::move(faults);
    setup.claim = std::make_shared<FileClaim>(
        RunLedger::Claim(host.FSaveFileName, sandbox_.Dir() / "journals"));
    EXPECT_TRUE(setup.claim->Claimed()) << setup.claim->error;
    EXPECT_TRUE(setup.claim->unreadableJournal.empty()) << setup.claim->unreadableJournal;
    setup.resume = resumeIfUnfinished && setup.claim->unfinished.has_value();
    if (setup.resume) {
      EXPECT_TRUE(setup.claim->unfinished->CanGoOn());
    }
    TMyThread run(true, host, test::Prefectures({12, 13}, {0, 1}), setup);
    run.RunForTest();
    return {host.outcome.result, ReadWholeFile(host.FSaveFileName)};
  }

  // Detail pages asked for, by address, since the last call.
  std::map<std::string, int> DetailFetches() {
    std::map<std::string, int> fetches;
    const auto requests = fetcher_->Requests();
    for (std::size_t i = seen_; i < requests.size(); ++i) {
      if (!requests[i].post && requests[i].target.find("ksGaiyo") != std::string::npos) {
        ++fetches[requests[i].target];
      }
    }
    seen_ = requests.size();
    return fetches;
  }

  void Restart() {
    std::filesystem::remove_all(sandbox_.Dir() / "journals");
    std::filesystem::remove(sandbox_.Dir() / "out.csv");
    DetailFetches();
  }

  // In memory where the system has such a folder: a stop dead is made by
  // the seam, not by the disk, and the syncs need not wait for one.
  test::Sandbox sandbox_{std::filesystem::is_directory("/dev/shm")
                             ? std::filesystem::path("/dev/shm")
                             : std::filesystem::temp_directory_path()};
  FakeService service_ = Service();
  std::shared_ptr<test::FakeFetcher> fetcher_ =
      std::make_shared<test::FakeFetcher>([this](const test::FakeRequest& request) {
        if (request.target != kFailing) return service_(request);
        test::FakeResponse failed;
        failed.outcome = FetchOutcome::Failed;
        return failed;
      });
  std::size_t seen_ = 0;
};

TEST_F(CrashSweep, EveryDurableStepCrashedOrFailedThenResumedGivesTheUninterruptedFile) {
  const auto counter = std::make_shared<NthStepFault>(0, FaultAction::None);
  const RunResult whole = Run(counter, false);
  ASSERT_EQ(whole.result, kIncomplete);  // One company's page never came.
  const std::vector<std::string> steps = counter->Steps();
  ASSERT_GT(steps.size(), 300u);
  const std::map<std::string, int> wholeFetches = DetailFetches();

  for (const FaultAction action : {FaultAction::Crash, FaultAction::Fail}) {
    for (int at = 1; at <= static_cast<int>(steps.size()); ++at) {
      const std::string point =
          std::string(action == FaultAction::Crash ? "crash at " : "fail at ") +
          std::to_string(at) + ", " + steps[static_cast<std::size_t>(at - 1)];
      SCOPED_TRACE(point);
      Restart();
      const RunResult cut = Run(std::make_shared<NthStepFault>(at, action), false);
      if (action == FaultAction::Fail) {
        // Failed as the system fails a write, a sync, a commit or a removal:
        // never told as a run that went well.
        EXPECT_TRUE(cut.result == kCsvNotCreated || cut.result == kCsvWriteFailed ||
                    cut.result == kJournalFailed || cut.result == kIncomplete)
            << cut.result;
      }
      const RunResult resumed = Run(nullptr, true);
      EXPECT_EQ(resumed.result, whole.result);
      ASSERT_TRUE(resumed.csv == whole.csv) << "resumed:\n" << resumed.csv;

      // The company in hand may be read again; no other. The one whose
      // page never comes is asked again by every part of the run.
      int again = 0;
      for (const auto& [address, count] : DetailFetches()) {
        if (address == kFailing) continue;
        again += count - wholeFetches.at(address);
      }
      EXPECT_LE(again, 1);
    }
  }
}

}  // namespace
}  // namespace orvane
