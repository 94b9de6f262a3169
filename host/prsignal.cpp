// prsignal: the handler, the safe-point decision, the end of a session.
#include "host/prsignal.h"

#include <termios.h>
#include <unistd.h>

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

static const int CaughtSignals[] = {SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGINT};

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

void end_session(int status) {
  // A console write that fails while the session ends keeps the status
  // the end began with.
  static int ending_status = -1;
  if (ending_status >= 0) _exit(ending_status);
  ending_status = status;
  if (StartModeKept) {
    signal(SIGTTOU, SIG_IGN);  // a background job is not stopped for it
    tcsetattr(STDIN_FILENO, TCSANOW, &StartMode);
  }
  flush_output_files();
  // A second signal now ends the program at once, and a console write
  // that blocks cannot hold it up for ever.
  signal(SIGPIPE, SIG_IGN);
  for (int sig : CaughtSignals)
    if (sig != SIGPIPE) signal(sig, SIG_DFL);
  PendingSignal = 0;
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
