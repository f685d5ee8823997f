// Reading a change file back (see change_file.h): its header line of the
// 10 column names, then one line per row, in code page 932 or in UTF-8
// after a byte-order mark; rows come out in UTF-8.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "harvest_file.h"

namespace orvane {

inline constexpr std::size_t kChangeColumnCount = 10;

// 区分, 分類, 許可番号, 商号又は名称, 営業所名, 業種, 地域, 項目, 変更前, 変更後.
using ChangeFields = std::array<std::string, kChangeColumnCount>;

// The column names, UTF-8.
const ChangeFields& ChangeColumnNames();

class ChangeFileReader {
 public:
  // Opens the file and checks its header line; false on any fault.
  bool Open(const std::filesystem::path& path);
  // The next row; false at the end and on a fault (then Failed()).
  bool Next(ChangeFields& fields);

  bool Failed() const { return !error_.empty(); }
  // "FILE, line N: what is wrong", in the front end's language.
  std::string ErrorText(MessageLanguage language) const;

 private:
  bool Fail(long long line, std::string english, std::string japanese);
  bool ReadLine(std::string& line);

  std::filesystem::path path_;
  std::ifstream in_;
  bool utf8_ = false;
  long long number_ = 0;
  std::string raw_;
  std::string error_;  // English.
  std::string errorJa_;
  long long errorLine_ = 0;
};

}  // namespace orvane
