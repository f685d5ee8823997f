/*
 * Turns the checks made before a harvest into messages in the chosen language. Each function
 * returns an empty string when the run may go on. The checks cover the output target's kind, the
 * resume state of an unfinished run, a journal that cannot be read, and an existing file that
 * would be written over. Only ReplaceError reads the file itself, counting its lines for the
 * message.
 */
#include "harvest_checks.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "harvest/company_record.h"
#include "web/byte_text.h"

namespace orvane::cli {
namespace {

// Lines of the file at `path`, as its line ends count them.
long long LinesOf(const std::filesystem::path& path) {
  // A file that cannot be opened counts as 0 lines.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  long long lines = 0;
  char buffer[1 << 16];
  // Counts '\n' bytes in 64 KiB chunks, so a last line without a line end is not counted: "a\nb"
  // gives 1.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    lines += std::count(buffer, buffer + n, '\n');
  }
  std::fclose(file);
  return lines;
}

}  // namespace

std::string CsvTargetError(const std::string& out, Language lang) {
  // "-" means standard output, which is never checked.
  if (out == "-") return {};
  switch (CheckCsvTarget(out)) {
    case CsvTarget::Usable:
      return {};
    case CsvTarget::Folder:
      return Say(lang, out + " is a folder, not a file",
                 out + " はフォルダーです。ファイルを指定してください。");
    // NotAFile leaves the switch for the FIFO message below.
    case CsvTarget::NotAFile:
      break;
  }
  return Say(
      lang, out + " is not a regular file (a FIFO or a socket); use a file or -o -",
      out + " は通常のファイルではありません（FIFO など）。ファイルか -o - を指定してください。");
}

std::string ResumeFileError(const std::string& out, const UnfinishedRun& run, Language lang) {
  switch (run.check.state) {
    case ResumeState::Ok:
      return {};
    case ResumeState::FileMissing:
      return Say(lang, "--resume: " + out + " is gone; --restart starts it anew",
                 "--resume: " + out + " がありません。--restart で最初から取得し直せます");
    case ResumeState::FileShorter:
      return Say(lang,
                 "--resume: " + out +
                     " is shorter than the unfinished run left it; --restart "
                     "starts it anew",
                 "--resume: " + out +
                     " が途中の取得の時より短くなっています。--restart "
                     "で最初から取得し直せます");
    // An unreadable file and a damaged journal get the same "was changed" message as a changed
    // file.
    case ResumeState::FileChanged:
    case ResumeState::FileUnreadable:
    case ResumeState::JournalDamaged:
      break;
  }
  return Say(lang,
             "--resume: " + out + " was changed since the unfinished run; --restart starts it anew",
             "--resume: " + out +
                 " は途中の取得の後で変更されています。--restart "
                 "で最初から取得し直せます");
}

std::string UnreadableJournalError(const CliOptions& options, const FileClaim& claim,
                                   Language lang) {
  // An empty `unreadableJournal` means the journal was read; with --restart the journal is dropped
  // anyway, so it stands in nothing's way.
  if (claim.unreadableJournal.empty() || options.restart) return {};
  const std::string journal = claim.journalFile.string();
  // The wording depends on --resume: with it the journal blocks the resumption, without it the
  // existing journal blocks a new run.
  return options.resume
             ? Say(lang,
                   "--resume: the journal of " + options.csvOut + " cannot be read (" + journal +
                       ": " + claim.unreadableJournal + "); --restart starts the file anew",
                   "--resume: " + options.csvOut + " の取得の記録を読めません（" + journal + ": " +
                       claim.unreadableJournal + "）。--restart で最初から取得し直せます")
             : Say(lang,
                   options.csvOut + " has a journal that cannot be read (" + journal + ": " +
                       claim.unreadableJournal + "); --restart starts the file anew",
                   options.csvOut + " には読めない取得の記録があります（" + journal + ": " +
                       claim.unreadableJournal + "）。--restart で最初から取得し直せます");
}

std::string ReplaceError(const CliOptions& options, const FileClaim& claim, Language lang) {
  std::error_code error;
  // There is no error with --replace or --restart, for a target that is not an existing file, for
  // an empty file, or when the size cannot be read (the error code is set).
  if (options.replace || options.restart || claim.target != FileClaim::Target::ExistingFile ||
      std::filesystem::file_size(claim.csvFile, error) == 0 || error) {
    return {};
  }
  // A non-empty file without any line end counts 0 and reads "0 lines"; exactly 1 gives the
  // singular "line".
  const long long count = LinesOf(claim.csvFile);
  const std::string lines = GroupThousands(count);
  return Say(lang,
             options.csvOut + " exists (" + lines + (count == 1 ? " line" : " lines") +
                 "); --replace writes over it",
             options.csvOut + " は既に存在します（" + lines +
                 "行）。上書きするには --replace を指定してください");
}

}  // namespace orvane::cli
