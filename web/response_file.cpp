#include "response_file.h"

namespace orvane {

bool ResponseFile::Open() {
  if (file_ == nullptr && !failed_) {
    file_ = std::fopen(path_.c_str(), "wb");
    failed_ = file_ == nullptr;
  }
  return !failed_;
}

bool ResponseFile::Append(const char* data, std::size_t size) {
  if (tooLarge_ || size > kMaxBodyBytes - received_) {
    tooLarge_ = true;
    return false;
  }
  received_ += size;
  if (!Open()) return false;
  // Every byte as it came, a zero byte too: a page with one is damaged, and
  // the requester must see that to ask for it again, never read it with a
  // part of it missing.
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool ResponseFile::Close() {
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

}  // namespace orvane
