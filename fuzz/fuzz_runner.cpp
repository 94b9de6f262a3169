// fuzz_runner: one forked interpreter run per input (see fuzz_runner.h).
#include "fuzz/fuzz_runner.h"

#include <fcntl.h>
#include <ftw.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/prterm.h"
#include "program/prstart.h"

// Status the child uses when a sanitizer has reported; outside 0..3.
constexpr int SANITIZER_STATUS = 86;
constexpr int MAX_ARGS = 8;
constexpr rlim_t MAX_WRITTEN_FILE = 16 << 20;
constexpr size_t PATH_SIZE = 512;

// The inline 8-bit coverage counters of every instrumented object, laid
// out by the linker in one section.
extern "C" uint8_t __start___sancov_cntrs[];
extern "C" uint8_t __stop___sancov_cntrs[];

extern "C" void __real_exit(int status);
extern "C" FILE* __real_fopen(const char* name, const char* mode);
extern "C" int16_t __real__Z9bi_repeatv();
extern "C" int16_t __real__Z9bi_gennumv();
extern "C" void __real__Z12show_messagePKc(const char* text);

// Shared with the child: a flag and the child's counters at its exit.
struct coverage_copy {
  volatile int written;
  uint8_t counters[1];
};

static char BaseDir[PATH_SIZE];     // the fuzzer's private directory
static char ScratchDir[PATH_SIZE];  // BaseDir/run: the interpreter's cwd
static char TypedPath[PATH_SIZE];   // BaseDir/typed: its standard input
static char ErrorPath[PATH_SIZE];   // BaseDir/stderr: its standard error
static coverage_copy* Coverage;
static size_t CounterCount;
static unsigned TimeLimit = 5;
static bool Strict;
static bool KeepOutput;
static long LoopBudget = 20000;
static bool InChild;
static long LoopCalls;

static long env_number(const char* name, long fallback) {
  const char* text = getenv(name);
  return text && *text ? strtol(text, nullptr, 10) : fallback;
}

static int remove_entry(const char* path, const struct stat*, int,
                        struct FTW*) {
  return remove(path);
}

static void remove_tree(const char* path) {
  nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

static void remove_base() {
  if (!InChild && BaseDir[0]) remove_tree(BaseDir);
}

static void die(const char* what) {
  perror(what);
  __real_exit(70);
}

void fuzz_setup() {
  const char* tmp = getenv("TMPDIR");
  snprintf(BaseDir, sizeof BaseDir, "%s/qfuzz.XXXXXX",
           tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(BaseDir)) die("mkdtemp");
  atexit(remove_base);
  snprintf(ScratchDir, sizeof ScratchDir, "%s/run", BaseDir);
  snprintf(TypedPath, sizeof TypedPath, "%s/typed", BaseDir);
  snprintf(ErrorPath, sizeof ErrorPath, "%s/stderr", BaseDir);
  CounterCount =
      static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
  void* shared =
      mmap(nullptr, sizeof(coverage_copy) + CounterCount,
           PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) die("mmap");
  Coverage = static_cast<coverage_copy*>(shared);
  TimeLimit = static_cast<unsigned>(env_number("QFUZZ_TIMEOUT", 5));
  Strict = env_number("QFUZZ_STRICT", 0) != 0;
  KeepOutput = env_number("QFUZZ_KEEP", 0) != 0;
  LoopBudget = env_number("QFUZZ_LOOP_BUDGET", 20000);
}

static void write_file(const char* path, const uint8_t* data, size_t size) {
  FILE* f = __real_fopen(path, "wb");
  if (!f) die(path);
  if (size && fwrite(data, 1, size, f) != size) die(path);
  fclose(f);
}

static void prepare_scratch(const fuzz_file* files, int file_count,
                            const uint8_t* typed, size_t typed_size) {
  remove_tree(ScratchDir);
  if (mkdir(ScratchDir, 0700) != 0) die("mkdir");
  char path[PATH_SIZE * 2];
  for (int i = 0; i < file_count; ++i) {
    snprintf(path, sizeof path, "%s/%s", ScratchDir, files[i].name);
    write_file(path, files[i].data, files[i].size);
  }
  write_file(TypedPath, typed, typed_size);
}

static void redirect(int fd, const char* path, int flags) {
  int opened = open(path, flags, 0600);
  if (opened < 0 || dup2(opened, fd) < 0) _exit(71);
  close(opened);
}

static void child_death() {
  _exit(SANITIZER_STATUS);
}

// The fuzzer's own handlers must not run in the child: a signal there is
// to end it, so that the parent sees which one.
static void reset_signals() {
  const int defaults[] = {SIGABRT, SIGILL,  SIGFPE,  SIGBUS,  SIGALRM,
                          SIGINT,  SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE};
  for (int sig : defaults)
    signal(sig, SIG_DFL);
  signal(SIGXFSZ, SIG_IGN);  // a too large file only fails its writes
}

[[noreturn]] static void child_main(const char* const* args, int arg_count) {
  InChild = true;
  reset_signals();
  __sanitizer_set_death_callback(child_death);
  rlimit size = {MAX_WRITTEN_FILE, MAX_WRITTEN_FILE};
  setrlimit(RLIMIT_FSIZE, &size);
  rlimit core = {0, 0};
  setrlimit(RLIMIT_CORE, &core);
  redirect(STDIN_FILENO, TypedPath, O_RDONLY);
  redirect(STDOUT_FILENO, KeepOutput ? "/dev/stderr" : "/dev/null", O_WRONLY);
  if (!KeepOutput)
    redirect(STDERR_FILENO, ErrorPath, O_WRONLY | O_CREAT | O_TRUNC);
  clearerr(stdin);
  if (chdir(ScratchDir) != 0) _exit(72);
  char* argv[MAX_ARGS + 2];
  argv[0] = const_cast<char*>("quarvel");
  int argc = 1;
  for (int i = 0; i < arg_count && i < MAX_ARGS; ++i)
    argv[argc++] = const_cast<char*>(args[i]);
  argv[argc] = nullptr;
  alarm(TimeLimit);
  run_program(argc, argv);
}

static void show_child_stderr() {
  FILE* f = __real_fopen(ErrorPath, "r");
  if (!f) return;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0)
    fwrite(block, 1, n, stderr);
  fclose(f);
}

static bool allowed_status(int status) {
  if (status == 0 || status == 1) return true;
  return !Strict && (status == 2 || status == 3);
}

static void judge(int wait_status) {
  if (WIFEXITED(wait_status) && allowed_status(WEXITSTATUS(wait_status)))
    return;
  show_child_stderr();
  if (WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGALRM)
    fprintf(stderr, "==qfuzz: the interpreter ran longer than %u s\n",
            TimeLimit);
  else if (WIFSIGNALED(wait_status))
    fprintf(stderr, "==qfuzz: the interpreter died by signal %d\n",
            WTERMSIG(wait_status));
  else if (WEXITSTATUS(wait_status) == SANITIZER_STATUS)
    fprintf(stderr, "==qfuzz: sanitizer report in the interpreter\n");
  else
    fprintf(stderr, "==qfuzz: the interpreter exited with status %d\n",
            WEXITSTATUS(wait_status));
  abort();
}

void fuzz_run(const fuzz_file* files, int file_count, const uint8_t* typed,
              size_t typed_size, const char* const* args, int arg_count) {
  prepare_scratch(files, file_count, typed, typed_size);
  Coverage->written = 0;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) child_main(args, arg_count);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0)
    if (errno != EINTR) die("waitpid");
  if (Coverage->written)
    memcpy(__start___sancov_cntrs, Coverage->counters, CounterCount);
  judge(wait_status);
}

// Every exit of the interpreter comes here (linked with --wrap=exit): the
// child hands its coverage to the parent and ends without the fuzzer's
// exit handlers, which would take any exit for a fault of the target.
extern "C" void __wrap_exit(int status) {
  if (!InChild) __real_exit(status);
  memcpy(Coverage->counters, __start___sancov_cntrs, CounterCount);
  Coverage->written = 1;
  fflush(nullptr);
  _exit(status);
}

// --wrap=fopen: only plain names in the working directory can be opened.
extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
  if (InChild && strchr(name, '/')) {
    errno = ENOENT;
    return nullptr;
  }
  return __real_fopen(name, mode);
}

// --wrap for show_message: in strict mode the stray-pointer report, a
// reference that left the zones, is a finding although it exits with 1.
extern "C" void __wrap__Z12show_messagePKc(const char* text) {
  __real__Z12show_messagePKc(text);
  if (InChild && Strict && strcmp(text, "stray pointer!") == 0) {
    fprintf(stderr, "==qfuzz: stray pointer reported\n");
    fflush(nullptr);
    _exit(SANITIZER_STATUS);
  }
}

static int16_t loop_budget_left() {
  return ++LoopCalls <= LoopBudget;
}

// --wrap for repeat and gennum: past the budget they answer as quit does.
extern "C" int16_t __wrap__Z9bi_repeatv() {
  return loop_budget_left() ? __real__Z9bi_repeatv()
                            : static_cast<int16_t>(BUILTIN_QUIT);
}

extern "C" int16_t __wrap__Z9bi_gennumv() {
  return loop_budget_left() ? __real__Z9bi_gennumv()
                            : static_cast<int16_t>(BUILTIN_QUIT);
}
