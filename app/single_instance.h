// One running copy of the program at a time: an exclusive lock on a file
// named after the program's mutex, in the user's runtime folder. The
// operating system drops the lock when the process ends, however it ends.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace orvane {

class SingleInstance {
 public:
  static constexpr const char* kLockName = "Marlit_Search";

  // Tries to take the lock at once; never waits.
  explicit SingleInstance(const QString& lockPath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another process holds the lock, or it could not be made.
  bool Held() const;
  void Release();

  // The lock file's path: the user's runtime folder (XDG_RUNTIME_DIR), or
  // the temporary folder where there is none.
  static QString DefaultLockPath();

 private:
#ifdef _WIN32
  std::unique_ptr<QLockFile> lock_;
#else
  int fd_ = -1;
#endif
};

}  // namespace orvane
