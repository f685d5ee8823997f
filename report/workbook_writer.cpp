/*
 * Builds the workbook from a harvest file and an optional change file, writing it under a ".part"
 * name beside the target. The harvest file is opened and the change file counted before anything
 * is created. The sheets are written in order, the book is closed, and the file is synced and then
 * renamed over the target. On any failure the part file is removed. The Failed helpers fill in the
 * status and both messages while keeping the figures gathered so far.
 */
#include "workbook_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "change_file_reader.h"
#include "licence_facts.h"
#include "workbook_sheets.h"
#include "xlsx_book.h"

namespace orvane {
namespace {

// The result is passed in by value and returned, so the figures already counted survive a failure.
WorkbookResult Failed(WorkbookResult result, WorkbookStatus status, std::string english,
                      std::string japanese) {
  result.status = status;
  result.errorEnglish = std::move(english);
  result.errorJapanese = std::move(japanese);
  return result;
}

template <typename Reader>
WorkbookResult ReaderFailed(WorkbookResult result, WorkbookStatus status, const Reader& reader) {
  return Failed(std::move(result), status, reader.ErrorText(MessageLanguage::English),
                reader.ErrorText(MessageLanguage::Japanese));
}

WorkbookResult CannotWrite(WorkbookResult result, const std::filesystem::path& xlsx,
                           const std::string& reason) {
  return Failed(std::move(result), WorkbookStatus::CannotWrite,
                "cannot write " + xlsx.string() + ": " + reason,
                xlsx.string() + " に書き込めませんでした（" + reason + "）");
}

// Makes the file (so that a folder that is missing or not writable is
// told as the system tells it), or syncs what was written to it.
std::string TouchOrSync(const std::filesystem::path& file, bool sync) {
  // Touch mode creates the file without truncating it, only to learn whether it can be written.
  // Sync mode opens it read-only and fsyncs it. An empty string means success; otherwise it holds
  // the system's error text.
  const int fd =
      ::open(file.c_str(), sync ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  std::string error;
  if (sync && ::fsync(fd) != 0) error = std::strerror(errno);
  ::close(fd);
  return error;
}

}  // namespace

WorkbookResult WriteWorkbook(const WorkbookInput& input, const std::filesystem::path& xlsx) {
  WorkbookResult result;
  HarvestFileReader reader;
  if (!reader.Open(input.harvestFile)) {
    return ReaderFailed(std::move(result), WorkbookStatus::HarvestFileFailed, reader);
  }
  ChangeFileCounts changeCounts;
  if (!input.changeFile.empty()) {
    ChangeFileReader counting;
    if (!CountChangeFile(input.changeFile, counting, changeCounts)) {
      return ReaderFailed(std::move(result), WorkbookStatus::ChangeFileFailed, counting);
    }
  }

  // Kept beside the target so the rename stays on one file system, where rename replaces the file
  // in one step.
  std::filesystem::path part = xlsx;
  part += ".part";
  if (const std::string error = TouchOrSync(part, false); !error.empty()) {
    return CannotWrite(std::move(result), xlsx, error);
  }
  // libxlsxwriter's temporary files are about the size of the workbook's
  // text: they go beside it, on a disk chosen for a file that size.
  const std::filesystem::path folder = xlsx.has_parent_path() ? xlsx.parent_path() : ".";
  std::string writeError;
  {
    // The block ends the lives of the book, facts and readers before the file is synced and
    // renamed.
    XlsxBook book(part, folder);
    LicenceFacts facts;
    ChangeFileReader rows;
    WorkbookFigures& figures = result.figures;
    // The list sheet must come first, because it fills `facts` and reads the harvest file through.
    // If it fails, the expiry sheet is not written.
    if (!WriteListSheet(book, reader, input, facts, figures) ||
        !WriteExpirySheet(book, reader, input, facts, figures)) {
      result = ReaderFailed(std::move(result), WorkbookStatus::HarvestFileFailed, reader);
    } else {
      WriteCountsSheet(book, facts, input, figures);
      if (!input.changeFile.empty() &&
          !WriteChangeSheet(book, input, changeCounts, rows, figures)) {
        result = ReaderFailed(std::move(result), WorkbookStatus::ChangeFileFailed, rows);
      }
    }
    // The book is closed even after a failure, so the file is closed before it is removed.
    writeError = book.Close();
  }
  // Syncing before the rename makes the file's contents reach the disk before the file takes the
  // target's name.
  if (result.Written() && writeError.empty()) writeError = TouchOrSync(part, true);
  if (result.Written() && writeError.empty() && std::rename(part.c_str(), xlsx.c_str()) != 0) {
    writeError = std::strerror(errno);
  }
  // An existing file at `xlsx` is left untouched whenever the new one is not complete.
  if (!result.Written() || !writeError.empty()) ::unlink(part.c_str());
  // A reader failure keeps its own status; CannotWrite is reported only when every sheet was
  // written.
  if (result.Written() && !writeError.empty()) {
    return CannotWrite(std::move(result), xlsx, writeError);
  }
  return result;
}

}  // namespace orvane
