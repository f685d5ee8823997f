/*
 * Runs the compare command. It picks the change file's path and refuses a path that names either
 * harvest file. It then compares the two files with HarvestComparison, writes the change file in
 * the newer file's encoding, and prints the counts on stderr. The exit code is 0 when done, 2 for
 * an unusable input or path, and 4 when the change file cannot be written. The day shown in the
 * summary is the older file's modification day.
 */
#include "compare_command.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "report/change_file.h"
#include "report/harvest_comparison.h"
#include "web/byte_text.h"

namespace orvane::cli {
namespace {

// The day the older harvest was written, as the file's time says.
std::chrono::year_month_day DayOf(const std::string& path) {
  struct stat st {};
  std::tm local{};
  // If stat fails, the current time is used, so the summary shows today.
  const std::time_t when = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
  localtime_r(&when, &local);
  // tm_year counts from 1900 and tm_mon from 0: a tm_year of 126 and a tm_mon of 0 give January of
  // 2026.
  return std::chrono::year{local.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ignored;
  // Errors are ignored, so a target that does not exist yet compares as a different file and may
  // be written.
  return std::filesystem::equivalent(a, b, ignored);
}

void Error(const std::string& message) {
  std::fprintf(stderr, "orvane-harvest: %s\n", message.c_str());
}

}  // namespace

int RunCompareCommand(const std::string& older, const std::string& newer, const std::string& out,
                      Language lang) {
  const std::filesystem::path target =
      out.empty() ? ChangeFilePath(newer) : std::filesystem::path(out);
  // This check runs before any reading, so neither harvest file can be written over.
  if (SameFile(target, older) || SameFile(target, newer)) {
    Error(Say(lang, "the change file would replace a harvest file: " + target.string(),
              "変更ファイルが比較する取得ファイルと同じです：" + target.string()));
    return 2;
  }
  const auto wording =
      lang == Language::Japanese ? MessageLanguage::Japanese : MessageLanguage::English;
  HarvestComparison comparison;
  if (!comparison.Run(older, newer)) {
    Error(comparison.ErrorText(wording));
    return 2;
  }
  std::string reason;
  switch (WriteChangeFile(comparison, target, comparison.NewerEncoding(), &reason)) {
    // Reading can still fail while the change file is being written; the comparison's own error
    // text names the cause, with the same exit code as a failed Run.
    case ChangeFileResult::InputFailed:
      Error(comparison.ErrorText(wording));
      return 2;
    case ChangeFileResult::CannotWrite:
      Error(Say(lang, "cannot write " + target.string() + ": " + reason,
                target.string() + " に書き込めませんでした（" + reason + "）"));
      return 4;
    case ChangeFileResult::Written:
      break;
  }
  const ChangeSummary& s = comparison.Summary();
  const auto day = DayOf(older);
  // The English sentence is built here from the counts, while the Japanese one comes from
  // SummaryText with the change file's path on a line of its own.
  const std::string english =
      "since " + DayText(day) + ": " + GroupThousands(s.added.companies) + " new, " +
      GroupThousands(s.gone.companies) + " gone, " + GroupThousands(s.changed.companies) +
      " changed companies (lines: " + GroupThousands(s.added.lines) + " new, " +
      GroupThousands(s.gone.lines) + " gone, " + GroupThousands(s.changed.lines) +
      " changed); changes in " + target.string();
  const std::string japanese = SummaryText(s, day) + "\n変更ファイル：" + target.string();
  std::fprintf(stderr, "%s\n", Say(lang, english, japanese).c_str());
  return 0;
}

}  // namespace orvane::cli
