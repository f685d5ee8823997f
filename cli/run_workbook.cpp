#include "run_workbook.h"

#include <system_error>

#include "harvest/company_record.h"
#include "web/ini_file.h"
#include "workbook_command.h"

namespace orvane::cli {

std::string WorkbookTargetError(const CliOptions& options, bool resuming, Language lang) {
  if (options.format != OutputFormat::Xlsx) return {};
  const std::string& xlsx = options.out;
  switch (CheckCsvTarget(xlsx)) {
    case CsvTarget::Usable:
      break;
    case CsvTarget::Folder:
      return Say(lang, xlsx + " is a folder, not a file",
                 xlsx + " はフォルダーです。ファイルを指定してください。");
    case CsvTarget::NotAFile:
      return Say(lang, xlsx + " is not a regular file (a FIFO or a socket)",
                 xlsx + " は通常のファイルではありません（FIFO など）。");
  }
  // A resumed run's workbook is the one its earlier part wrote.
  std::error_code error;
  if (resuming || options.replace || options.restart || !std::filesystem::exists(xlsx, error)) {
    return {};
  }
  return Say(lang, xlsx + " exists; --replace writes over it",
             xlsx + " は既に存在します。上書きするには --replace を指定してください");
}

bool EndsWithWorkbook(const RunOutcome& outcome, const std::filesystem::path& csvFile) {
  // A run that never made its file, or found it changed, has none of its own.
  if (outcome.result == kCsvNotCreated || outcome.result == kFileChanged) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(csvFile, error);
}

RunWorkbook WriteRunWorkbook(const std::filesystem::path& csvFile,
                             const std::filesystem::path& xlsx, bool complete,
                             const std::optional<AfterHarvestResult>& changes,
                             const std::filesystem::path& settingsFile, Language lang) {
  WorkbookInput input;
  input.harvestFile = csvFile;
  if (changes) input.changeFile = changes->changeFile;
  input.harvestDate = LocalDay(std::chrono::system_clock::now());
  input.complete = complete;
  input.settings = ReadWorkbookSection(IniFile(settingsFile));
  const WorkbookResult result = WriteWorkbook(input, xlsx);
  RunWorkbook workbook;
  workbook.written = result.Written();
  workbook.figures = result.figures;
  if (!workbook.written) {
    const std::string why = result.ErrorText(lang == Language::Japanese ? MessageLanguage::Japanese
                                                                        : MessageLanguage::English);
    const std::string csv = csvFile.string();
    workbook.error =
        "orvane-harvest: " +
        Say(lang,
            "the workbook could not be written (" + why + "); " + csv + " keeps what the run read",
            "ワークブックを書き出せませんでした（" + why + "）。取得した内容は " + csv +
                " に残っています。") +
        "\n";
  }
  return workbook;
}

std::string RunWorkbookText(const RunWorkbook& workbook, const std::string& xlsx, bool quiet,
                            Language lang) {
  if (!workbook.written) return workbook.error;
  std::string text = WorkbookNotes(workbook.figures, lang);
  if (!quiet) text += Say(lang, "workbook: ", "ワークブック：") + xlsx + "\n";
  return text;
}

}  // namespace orvane::cli
