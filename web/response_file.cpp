#include "response_file.h"

#include <algorithm>
#include <cstring>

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
  while (size > 0) {
    const std::size_t take = std::min(size, kChunkSize - chunkFill_);
    if (!chunkCut_) {
      const void* zero = std::memchr(data, 0, take);
      const std::size_t keep =
          zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - data) : take;
      if (keep > 0 && std::fwrite(data, 1, keep, file_) != keep) failed_ = true;
      chunkCut_ = zero != nullptr;
    }
    chunkFill_ += take;
    if (chunkFill_ == kChunkSize) {
      chunkFill_ = 0;
      chunkCut_ = false;
    }
    data += take;
    size -= take;
  }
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
