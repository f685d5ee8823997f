/*
 * Maps a harvest result code to an exit code and a last message for stderr. ExitCodeFor settles
 * the code. Conclude then picks the message by that code, with the result choosing among variants.
 * For failures it appends the known cause, and it ends any message with a line break.
 */
#include "run_outcome.h"

#include "harvest/harvest_host.h"

namespace orvane::cli {
namespace {

// File faults, a changed file and a failed run are decided before the stop flag, so a signal
// cannot hide them. Only after that does a stop give 130, and any unknown result becomes an
// internal error.
int ExitCodeFor(int result, bool stopped) {
  switch (result) {
    case kCsvNotCreated:
    case kCsvWriteFailed:
    case kTempFileFailed:
    case kJournalFailed:
      return kExitFileFault;
    case kFileChanged:
      return kExitUsage;
    case kRunFailed:
      return kExitInternalError;
    default:
      break;
  }
  if (stopped) return kExitStopped;
  switch (result) {
    case kCompaniesWritten:
      return kExitWritten;
    case kNothingWritten:
      return kExitNothingFound;
    case kServiceFailed:
    case kHumanCheck:
      return kExitServiceFailed;
    case kIncomplete:
      return kExitIncomplete;
    default:
      return kExitInternalError;
  }
}

}  // namespace

Conclusion Conclude(const RunEnd& end, Language lang) {
  Conclusion c;
  c.exitCode = ExitCodeFor(end.result, end.stopped);
  // "-" is named as standard output in the messages, not shown as a dash.
  const std::string file = end.out == "-" ? Say(lang, "standard output", "標準出力") : end.out;
  const std::string m = std::to_string(end.linesWritten);
  const std::string n = std::to_string(end.hitsTotal);
  const std::string failure = "orvane-harvest: ";
  switch (c.exitCode) {
    case kExitWritten:
      // Success and an empty result are silent under --quiet, while every failure and a stop still
      // print.
      if (!end.quiet) {
        c.message = Say(lang, m + " companies written to " + file,
                        m + "件の業者情報を " + file + " に書き出しました。");
      }
      break;
    case kExitNothingFound:
      if (!end.quiet) {
        c.message = Say(lang, "no company found", "該当する業者情報は見つかりませんでした。");
      }
      break;
    case kExitStopped:
      c.message = failure + Say(lang, "interrupted; " + file + " keeps its complete lines",
                                "中断しました。" + file + " には完全な行だけが残っています。");
      break;
    case kExitServiceFailed:
      c.message =
          end.result == kHumanCheck
              ? failure + Say(lang,
                              "the service answered with a human check, so the run was stopped; "
                              "try again later",
                              "サービスから確認画面が返されたため、取得処理を中止しました。"
                              "時間を置いてから再度実行してください。")
              : failure + Say(lang,
                              "the service could not be reached or reported a failure; try again "
                              "later (the lines written so far are in " +
                                  file + ")",
                              "サイトへのアクセスができませんでした。\n"
                              "しばらく時間を置いてから再度実行してください。");
      break;
    // Example: 90 lines written of 100 hits gives exit 5 and "incomplete: 90 of 100 rows written;
    // …".
    case kExitIncomplete:
      c.message =
          failure +
          Say(lang,
              "incomplete: " + m + " of " + n + " rows written; some companies could not be read",
              "一部の業者情報を取得できませんでした（取得 " + m + "件／該当 " + n + "件）。");
      break;
    case kExitFileFault:
      if (end.result == kTempFileFailed) {
        c.message = failure + Say(lang,
                                  "the temporary file could not be written; check the free "
                                  "space and the write permission",
                                  "一時ファイルを書き込めませんでした。空き容量と書き込み権限を"
                                  "確認してください。");
        // The path, unless the cause below names it.
        if (end.failureDetail.empty()) c.message += "\n" + end.tempFile;
      } else if (end.result == kJournalFailed) {
        c.message = failure + Say(lang,
                                  "the run's journal could not be written or removed; " + file +
                                      " keeps its complete lines",
                                  "取得の記録（ジャーナル）を書き込めませんでした。" + file +
                                      " には完全な行だけが残っています。");
      } else if (end.result == kCsvNotCreated) {
        c.message =
            failure + Say(lang, "cannot create " + file, file + " を作成できませんでした。");
      } else if (end.closedPipe) {
        // The reader of standard output went away (head, a closed pager):
        // no fault of the disk.
        c.message =
            failure +
            Say(lang, "the reader of " + file + " closed the pipe; the lines before went out whole",
                file +
                    " の読み手がパイプを閉じました。それまでの行はそのまま"
                    "出力されています。");
      } else {
        // Only kCsvWriteFailed without a closed pipe reaches this branch, reported as a failed
        // write of the file itself.
        c.message =
            failure + Say(lang,
                          "writing " + file + " failed (disk full?); it keeps its complete lines",
                          file +
                              " に書き込めませんでした（空き容量不足など）。"
                              "完全な行だけが残っています。");
      }
      break;
    // ExitCodeFor gives this code only for kFileChanged, so the message always speaks of going on
    // with the file.
    case kExitUsage:
      c.message =
          failure + Say(lang, file + " cannot be gone on with; --restart starts it anew",
                        file + " は続きから再開できません。--restart で最初から取得し直せます。");
      break;
    default:
      c.message = failure + Say(lang, "an unexpected error stopped the run",
                                "予期しないエラーで処理が止まりました。");
      break;
  }
  // Written, nothing found and stopped count as no failure. So the failure detail is added only to
  // the other codes, and a stop never gets one.
  const bool failed =
      c.exitCode != kExitWritten && c.exitCode != kExitNothingFound && c.exitCode != kExitStopped;
  if (failed && !end.failureDetail.empty()) c.message += "\n" + end.failureDetail;
  // The closing line break is added only to a non-empty message, so a quiet success prints nothing
  // at all.
  if (!c.message.empty()) c.message += "\n";
  return c;
}

}  // namespace orvane::cli
