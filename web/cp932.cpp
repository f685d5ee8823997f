#include "cp932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace orvane {
namespace {

// One iconv conversion descriptor, opened once per thread and direction
// (opening one costs far more than most conversions) and put back to its
// first state before each use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts as much as possible; returns false at a byte sequence that
  // cannot be converted (or is cut off), with `in` pointing at it.
  bool Run(std::string_view& in, std::string& out) {
    char buffer[4096];
    while (!in.empty()) {
      char* src = const_cast<char*>(in.data());
      std::size_t srcLeft = in.size();
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      in.remove_prefix(in.size() - srcLeft);
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

}  // namespace

ConvertedText Cp932ToUtf8(std::string_view cp932) {
  ConvertedText result;
  result.text.reserve(cp932.size() * 3 / 2);
  thread_local Converter converter("UTF-8", "CP932");
  converter.Reset();
  while (!converter.Run(cp932, result.text)) {
    result.lossless = false;
    result.text.append("\xEF\xBF\xBD");
    cp932.remove_prefix(1);
  }
  return result;
}

ConvertedText Utf8ToCp932(std::string_view utf8) {
  ConvertedText result;
  result.text.reserve(utf8.size());
  thread_local Converter converter("CP932", "UTF-8");
  converter.Reset();
  while (!converter.Run(utf8, result.text)) {
    result.lossless = false;
    result.text.push_back('?');
    // Skip a whole character that has no code page 932 form, or one byte of
    // a sequence that is not UTF-8 at all.
    std::size_t skip = Utf8SequenceLength(static_cast<unsigned char>(utf8.front()));
    if (skip > utf8.size()) skip = 1;
    for (std::size_t k = 1; k < skip; ++k) {
      if ((static_cast<unsigned char>(utf8[k]) & 0xC0) != 0x80) skip = 1;
    }
    utf8.remove_prefix(skip);
  }
  return result;
}

std::string Cp932Literal(std::string_view utf8) {
  ConvertedText converted = Utf8ToCp932(utf8);
  if (!converted.lossless) {
    throw std::logic_error("text not representable in code page 932: " + std::string(utf8));
  }
  return std::move(converted.text);
}

std::string CodePointToUtf8(std::uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
  return out;
}

}  // namespace orvane
