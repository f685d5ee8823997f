/* Preloaded into a program under test: ends it with SIGKILL right after
 * its Nth fsync or fdatasync (N from ORVANE_CRASH_AFTER_SYNC), as a machine
 * that loses its power there would end it; or, with ORVANE_SYNC_COUNT_FILE,
 * writes the count of its syncs so far into that file after each. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static atomic_int syncs;

static void AfterSync(void) {
  const int count = atomic_fetch_add(&syncs, 1) + 1;
  const char* at = getenv("ORVANE_CRASH_AFTER_SYNC");
  if (at != NULL && atoi(at) == count) kill(getpid(), SIGKILL);
  const char* file = getenv("ORVANE_SYNC_COUNT_FILE");
  if (file != NULL) {
    char text[32];
    const int length = snprintf(text, sizeof text, "%d\n", count);
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (write(fd, text, (size_t)length) < 0) {
        /* Nothing to do: the count is only a help for the test. */
      }
      close(fd);
    }
  }
}

int fsync(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const int result = real(fd);
  AfterSync();
  return result;
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  const int result = real(fd);
  AfterSync();
  return result;
}
