/*
 * Writes the change file. ChangeFilePath names it beside the newer harvest, and WriteChangeFile
 * streams the comparison's rows through BlockWriter into a temporary ".part" file. That file
 * replaces the target only after the flush, fsync and close all succeed. A failure to write
 * outranks a failure to read the harvests again, and in either case the temporary file is removed.
 */
#include "change_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "harvest/company_record.h"
#include "quoted_line.h"
#include "web/cp932.h"

namespace orvane {
namespace {

constexpr std::string_view kSuffix = "_変更.csv";

bool EndsWithCsv(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // Only ASCII letters are lowered, so 「DATA.CSV」 gives the stem 「DATA」.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".csv";
}

// Lines gathered into blocks, each block written in one go and converted
// to code page 932 in one call.
class BlockWriter {
 public:
  BlockWriter(int fd, CsvEncoding encoding) : fd_(fd), encoding_(encoding) {}

  void Line(const std::string& utf8) {
    block_ += utf8;
    block_ += "\r\n";
    // A block is written once it reaches 1 MiB (1,048,576 bytes), so memory stays bounded however
    // many rows there are.
    if (block_.size() >= (1 << 20)) Flush();
  }
  bool Flush() {
    // After a failed write, every later Flush returns false at once, so the first error is the one
    // reported.
    if (!ok_ || block_.empty()) return ok_;
    // Text from a UTF-8 harvest file that code page 932 lacks (a
    // replacement character) becomes "?", as the harvest writes it.
    const std::string bytes = encoding_ == CsvEncoding::Cp932 ? Utf8ToCp932(block_).text : block_;
    block_.clear();
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of no bytes sets no errno, so it is reported as the disk being full.
      if (n <= 0) {
        ok_ = false;
        error_ = std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Ok() const { return ok_; }
  const std::string& ErrorText() const { return error_; }

 private:
  int fd_;
  CsvEncoding encoding_;
  std::string block_;
  bool ok_ = true;
  std::string error_;
};

std::string RowLine(const ChangeRow& row) {
  std::string line;
  // The fields follow the header's order, and a row without a class leaves 分類 empty.
  const std::string_view fields[] = {
      KindLabel(row.kind),
      row.change ? ClassLabel(*row.change) : std::string_view(),
      row.licence,
      row.name,
      row.office,
      row.category,
      row.area,
      row.column,
      row.before,
      row.after,
  };
  for (const auto field : fields) {
    if (!line.empty()) line.push_back(',');
    AppendQuotedField(line, field);
  }
  return line;
}

}  // namespace

std::filesystem::path ChangeFilePath(const std::filesystem::path& csv) {
  const std::string name = csv.filename().string();
  const std::string stem = EndsWithCsv(name) ? name.substr(0, name.size() - 4) : name;
  return csv.parent_path() / (stem + std::string(kSuffix));
}

const std::string& ChangeFileHeader() {
  static const std::string header = [] {
    std::string line;
    for (const std::string_view name : {"区分", "分類", "許可番号", "商号又は名称", "営業所名",
                                        "業種", "地域", "項目", "変更前", "変更後"}) {
      if (!line.empty()) line.push_back(',');
      AppendQuotedField(line, name);
    }
    return line;
  }();
  return header;
}

ChangeFileResult WriteChangeFile(HarvestComparison& comparison, const std::filesystem::path& path,
                                 CsvEncoding encoding, std::string* error) {
  const auto fail = [error](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return ChangeFileResult::CannotWrite;
  };
  std::filesystem::path temporary = path;
  temporary += ".part";
  // O_TRUNC empties a .part file left by an earlier attempt.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(std::strerror(errno));

  BlockWriter out(fd, encoding);
  if (encoding == CsvEncoding::Utf8Bom)
    out.Line("\xEF\xBB\xBF" + ChangeFileHeader());
  else
    out.Line(ChangeFileHeader());
  const bool read = comparison.ForEachRow([&out](const ChangeRow& row) {
    // The writer's state is handed back to ForEachRow after each row.
    out.Line(RowLine(row));
    return out.Ok();
  });
  bool written = out.Flush() && out.Ok();
  std::string reason = out.ErrorText();
  if (written && ::fsync(fd) != 0) {
    written = false;
    reason = std::strerror(errno);
  }
  // A close error is recorded only when nothing failed before it, so the earliest reason is kept.
  if (::close(fd) != 0 && written) {
    written = false;
    reason = std::strerror(errno);
  }
  if (written && read && std::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    reason = std::strerror(errno);
  }
  // An incomplete output never takes the target's place, and neither does one built from a harvest
  // that could not be read through.
  if (!written || !read) ::unlink(temporary.c_str());
  if (!written) return fail(reason);
  return read ? ChangeFileResult::Written : ChangeFileResult::InputFailed;
}

}  // namespace orvane
