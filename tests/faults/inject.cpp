// inject: a fault-injection library for tests/faults/faults.py, loaded
// into the interpreter with LD_PRELOAD. It makes one kind of system call on
// one file fail (or wait) as a faulty disk, a full one or a signal would.
//
//   FAULT_CALL   write, read, getc, fflush, fclose, fopen or fstat (a
//                faulted getc answers EOF with errno set and ferror true
//                until clearerr, the next getc reading on past the fault as
//                the C library does after a read error)
//   FAULT_PATH   the call is faulted only on a file whose path (as
//                /proc/self/fd shows it, or as fopen is given it) holds
//                this text
//   FAULT_ERRNO  the error number the faulted call fails with; 0 makes it
//                wait FAULT_SLEEP_MS and then run as usual
//   FAULT_SKIP   matching calls let through first (0 unless set)
//   FAULT_TIMES  matching calls faulted after them (1 unless set; -1: all)
//
// Each faulted call writes one line to the file FAULT_NOTE, when set, so a
// test can tell that the fault was met.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static long matched;

static const char* setting(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : nullptr;
}

static long number(const char* name, long fallback) {
  const char* value = setting(name);
  return value ? strtol(value, nullptr, 10) : fallback;
}

static bool path_of(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, size - 1);
  if (n < 0) return false;
  path[n] = '\0';
  return true;
}

static void note(const char* call) {
  const char* file = setting("FAULT_NOTE");
  if (!file) return;
  int save = errno;
  int fd = open(file, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    if (write(fd, call, strlen(call)) >= 0 && write(fd, "\n", 1) >= 0) {
    }
    close(fd);
  }
  errno = save;
}

/* Whether this call of `call` on `path` is to be faulted; a call to wait
 * has waited when it answers 0 with *wait set. */
static int faulted(const char* call, const char* path) {
  const char* which = setting("FAULT_CALL");
  const char* end = setting("FAULT_PATH");
  if (!which || !end || !path || strcmp(which, call) != 0) return false;
  if (!strstr(path, end)) return false;
  long index = matched++;
  long skip = number("FAULT_SKIP", 0), times = number("FAULT_TIMES", 1);
  if (index < skip || (times >= 0 && index >= skip + times)) return false;
  note(call);
  int error = static_cast<int>(number("FAULT_ERRNO", EIO));
  if (error == 0) {
    long ms = number("FAULT_SLEEP_MS", 100);
    timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
    return false;
  }
  errno = error;
  return true;
}

static bool fd_faulted(const char* call, int fd) {
  const char* which = setting("FAULT_CALL");
  if (!which || strcmp(which, call) != 0) return false;
  char path[4096];
  return path_of(fd, path, sizeof path) && faulted(call, path);
}

// The next definition of `name` after this library's: libc's own.
template <typename F>
static F next(F* slot, const char* name) {
  if (!*slot) *slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return *slot;
}

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*real)(int, const void*, size_t);
  if (fd_faulted("write", fd)) return -1;
  return next(&real, "write")(fd, data, size);
}

ssize_t read(int fd, void* data, size_t size) {
  static ssize_t (*real)(int, void*, size_t);
  if (fd_faulted("read", fd)) return -1;
  return next(&real, "read")(fd, data, size);
}

static FILE* FaultedStream;

int getc(FILE* f) {
  static int (*real)(FILE*);
  if (fd_faulted("getc", fileno(f))) {
    FaultedStream = f;
    return EOF;
  }
  return next(&real, "getc")(f);
}

int ferror(FILE* f) {
  static int (*real)(FILE*);
  return f == FaultedStream || next(&real, "ferror")(f);
}

void clearerr(FILE* f) {
  static void (*real)(FILE*);
  if (f == FaultedStream) FaultedStream = nullptr;
  next(&real, "clearerr")(f);
}

int fflush(FILE* f) {
  static int (*real)(FILE*);
  if (f && fd_faulted("fflush", fileno(f))) return EOF;
  return next(&real, "fflush")(f);
}

int fclose(FILE* f) {
  static int (*real)(FILE*);
  if (f == FaultedStream) FaultedStream = nullptr;
  bool fail = fd_faulted("fclose", fileno(f));
  int error = errno;
  int r = next(&real, "fclose")(f);
  if (!fail) return r;
  errno = error;
  return EOF;
}

FILE* fopen(const char* name, const char* mode) {
  static FILE* (*real)(const char*, const char*);
  if (faulted("fopen", name)) return nullptr;
  return next(&real, "fopen")(name, mode);
}

FILE* fopen64(const char* name, const char* mode) {
  static FILE* (*real)(const char*, const char*);
  if (faulted("fopen", name)) return nullptr;
  return next(&real, "fopen64")(name, mode);
}

int fstat(int fd, struct stat* status) {
  static int (*real)(int, struct stat*);
  if (fd_faulted("fstat", fd)) return -1;
  return next(&real, "fstat")(fd, status);
}

int fstat64(int fd, struct stat64* status) {
  static int (*real)(int, struct stat64*);
  if (fd_faulted("fstat", fd)) return -1;
  return next(&real, "fstat64")(fd, status);
}

}  // extern "C"
