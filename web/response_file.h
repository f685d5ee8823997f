// Where a response body goes, byte for byte: the file is created (or
// emptied) only when the first bytes arrive, so a fetch that gets no
// response leaves it as it was.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>

namespace orvane {

class ResponseFile {
 public:
  // No page of the service comes near this; a body that grows past it is
  // not a page, and neither memory nor the file may follow it.
  static constexpr std::size_t kMaxBodyBytes = 16u << 20;

  explicit ResponseFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~ResponseFile() { Close(); }
  ResponseFile(const ResponseFile&) = delete;
  ResponseFile& operator=(const ResponseFile&) = delete;

  // Stores body bytes; false when the file cannot be created or written.
  bool Append(const char* data, std::size_t size);
  // Creates the (empty) file if no byte has arrived yet.
  void EnsureCreated() { Open(); }
  // Closes the file; false when creating or writing it failed.
  bool Close();
  // The body went past kMaxBodyBytes; the file holds only the part before.
  bool TooLarge() const { return tooLarge_; }

 private:
  bool Open();

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool tooLarge_ = false;
  std::size_t received_ = 0;
};

}  // namespace orvane
