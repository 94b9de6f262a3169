// prsignal: the handler, the safe-point decision, the end of a session.
#include "host/prsignal.h"

#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "host/prconsole.h"

volatile sig_atomic_t PendingSignal;
volatile sig_atomic_t Continued;
volatile sig_atomic_t Resized;
bool TerminalSession;

// The terminal's mode at start-up, put back at the end (a raw key read or
// the line editor may have changed it when the signal came).
static termios StartMode;
static bool StartModeKept;

static void note_signal(int sig) {
  PendingSignal = sig;
}

static void note_continued(int sig) {
  if (sig == SIGCONT)
    Continued = 1;
  else
    Resized = 1;
}

static const int CaughtSignals[] = {SIGTERM, SIGHUP, SIGPIPE,
                                    SIGXFSZ, SIGINT, SIGQUIT};

void install_signals() {
  TerminalSession = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  StartModeKept =
      isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &StartMode) == 0;
  struct sigaction action = {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns
  for (int sig : CaughtSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN && sig != SIGPIPE) continue;
    sigaction(sig, &action, nullptr);
  }
}

void watch_terminal(bool on) {
  if (!StartModeKept) return;
  // Only while the console is waited on: elsewhere SIGCONT interrupts no
  // read or write (no file open or write fails for it).
  struct sigaction action = {};
  action.sa_handler = on ? note_continued : SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCONT, &action, nullptr);
  sigaction(SIGWINCH, &action, nullptr);
}

bool interrupt_pending() {
  if (!PendingSignal) return false;
  if (PendingSignal != SIGINT || !TerminalSession)
    finish_session(PendingSignal);
  return true;
}

// While the session ends, the time it may spend writing out what it holds:
// a console or a file that takes nothing more (a pipe nobody reads, a
// stalled FIFO) cannot hold the end up longer.
constexpr auto END_WAIT = std::chrono::milliseconds(1000);
static bool Ending;
static std::chrono::steady_clock::time_point EndDeadline;

#ifndef __EMSCRIPTEN__
// A write that waits is cut short this often meanwhile (SIGALRM).
constexpr suseconds_t END_TICK_USEC = 50000;
static void note_tick(int) {}
#endif

// Cuts every write that waits short from now on, so that it can look at
// the time left.
static void start_end_clock() {
  EndDeadline = std::chrono::steady_clock::now() + END_WAIT;
  Ending = true;
#ifndef __EMSCRIPTEN__
  struct sigaction action = {};
  action.sa_handler = note_tick;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGALRM, &action, nullptr);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
  itimerval tick = {{0, END_TICK_USEC}, {0, END_TICK_USEC}};
  setitimer(ITIMER_REAL, &tick, nullptr);
#endif
}

bool ending_waits_over() {
  return Ending && std::chrono::steady_clock::now() >= EndDeadline;
}

void end_session(int status) {
  // A console write that fails while the session ends keeps the status
  // the end began with.
  static int ending_status = -1;
  if (ending_status >= 0) _exit(ending_status);
  ending_status = status;
  // A second ending signal now ends the program at once; a write past the
  // file size limit or into a broken pipe fails as a write.
  for (int sig : CaughtSignals)
    signal(sig, sig == SIGPIPE || sig == SIGXFSZ ? SIG_IGN : SIG_DFL);
  PendingSignal = 0;
  if (StartModeKept) {
    signal(SIGTTOU, SIG_IGN);  // a background job is not stopped for it
    tcsetattr(STDIN_FILENO, TCSANOW, &StartMode);
  }
  start_end_clock();
  flush_output_files();
  flush_console();
  _exit(status);
}

void finish_session(int sig) {
  end_session(128 + sig);
}

bool take_interrupt() {
  if (!interrupt_pending()) return false;
  PendingSignal = 0;
  discard_console_input();
  flush_output_files();
  end_interrupted_line();
  flush_console();
  return true;
}
