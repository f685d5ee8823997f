#include "workbook_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <system_error>

#include "harvest/run_journal.h"
#include "report/change_file.h"
#include "report/workbook_writer.h"
#include "run_outcome.h"
#include "web/byte_text.h"

namespace orvane::cli {
namespace {

void Error(const std::string& message) {
  std::fprintf(stderr, "orvane-harvest: %s\n", message.c_str());
}

// The local day of a file's last change.
std::chrono::year_month_day DayOf(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return std::chrono::year{local.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

std::string WorkbookNotes(const WorkbookFigures& f, Language lang) {
  std::string notes;
  const auto note = [&](const std::string& text) { notes += "orvane-harvest: " + text + "\n"; };
  if (f.unreadablePeriods > 0) {
    note(Say(lang,
             GroupThousands(f.unreadablePeriods) +
                 " lines have a licence period that cannot be read; their dates are empty",
             "許可の有効期間を読めない行が " + GroupThousands(f.unreadablePeriods) +
                 " 行あります（日付は空欄です）"));
  }
  if (f.unreadableCapitals > 0) {
    note(Say(lang,
             GroupThousands(f.unreadableCapitals) +
                 " lines have a capital that cannot be read; their amounts are empty",
             "資本金額を読めない行が " + GroupThousands(f.unreadableCapitals) +
                 " 行あります（金額は空欄です）"));
  }
  if (f.cutTexts > 0) {
    note(Say(lang, GroupThousands(f.cutTexts) + " texts were too long for a cell and were cut",
             "セルに収まらない長さの項目 " + GroupThousands(f.cutTexts) + " 個を途中で切りました"));
  }
  return notes;
}

int RunWorkbookCommand(const std::string& csv, const std::string& out, bool replace,
                       const WorkbookCommandFolders& folders, Language lang) {
  std::error_code ignored;
  if (std::filesystem::equivalent(csv, out, ignored)) {
    Error(Say(lang, "the workbook would replace the harvest file: " + out,
              "ワークブックが取得ファイルと同じです：" + out));
    return kExitUsage;
  }
  if (!replace && Exists(out)) {
    Error(Say(lang, out + " exists already; --replace writes over it",
              out + " は既にあります。上書きするには --replace を指定してください"));
    return kExitUsage;
  }

  WorkbookInput input;
  input.harvestFile = csv;
  struct stat harvest {};
  const bool stated = ::stat(csv.c_str(), &harvest) == 0;
  input.harvestDate = DayOf(stated ? harvest.st_mtime : std::time(nullptr));
  input.complete = !Exists(JournalPathFor(folders.journalFolder, csv));
  const std::filesystem::path changes = ChangeFilePath(csv);
  struct stat change {};
  if (stated && ::stat(changes.c_str(), &change) == 0 && change.st_mtime >= harvest.st_mtime) {
    input.changeFile = changes;
  }
  input.settings = ReadWorkbookSection(IniFile(folders.settingsFile));

  const WorkbookResult result = WriteWorkbook(input, out);
  const auto wording =
      lang == Language::Japanese ? MessageLanguage::Japanese : MessageLanguage::English;
  switch (result.status) {
    case WorkbookStatus::HarvestFileFailed:
    case WorkbookStatus::ChangeFileFailed:
      Error(result.ErrorText(wording));
      return kExitUsage;
    case WorkbookStatus::CannotWrite:
      Error(result.ErrorText(wording));
      return kExitFileFault;
    case WorkbookStatus::Written:
      break;
  }
  std::fputs(WorkbookNotes(result.figures, lang).c_str(), stderr);
  const WorkbookFigures& f = result.figures;
  std::string english = "workbook written: " + out + " (" + GroupThousands(f.lines) + " lines, " +
                        GroupThousands(f.companies) + " companies, " + GroupThousands(f.expiring) +
                        " licences ending soon";
  std::string japanese = "ワークブックを書き出しました：" + out + "（" + GroupThousands(f.lines) +
                         "行・" + GroupThousands(f.companies) + "社、期限間近 " +
                         GroupThousands(f.expiring) + "社";
  if (!input.changeFile.empty()) {
    english += ", " + GroupThousands(f.changeRows) + " changes from " + input.changeFile.string();
    japanese +=
        "、変更 " + GroupThousands(f.changeRows) + "行（" + input.changeFile.string() + "）";
  }
  if (!input.complete) {
    english += "; the run did not end complete";
    japanese += "、途中で終わった取得";
  }
  std::fprintf(stderr, "%s\n", Say(lang, english + ")", japanese + "）").c_str());
  return kExitWritten;
}

}  // namespace orvane::cli
