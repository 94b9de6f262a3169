// prsignal: signals and the end of a session they bring.
//
// One handler, for SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGINT and SIGQUIT,
// records the signal in PendingSignal and does nothing else. It is installed
// without SA_RESTART, so a read or write that blocks returns EINTR and its
// caller looks at PendingSignal. Everything else happens at safe points:
// the resolution loop at each call and each backtrack, the console's reads
// and writes. A signal the interpreter was started with ignored stays
// ignored (SIGPIPE excepted: a broken console pipe ends the session either
// way).
#pragma once
#include <csignal>

// 0, or the number of the last signal caught and not yet taken.
extern volatile sig_atomic_t PendingSignal;
// Standard input and standard output are both terminals (set once by
// install_signals). Only then does SIGINT interrupt instead of ending.
extern bool TerminalSession;

// Set by SIGCONT at a terminal (after Ctrl-Z and fg, the shell has left
// the terminal in its own mode) while watch_terminal is on: a console
// read that waits puts back the mode it reads in (prconsole, prline) and
// clears it.
extern volatile sig_atomic_t Continued;
// Set by SIGWINCH while watch_terminal is on: the terminal has a new size,
// for the line editor to lay its line out anew.
extern volatile sig_atomic_t Resized;
// Catches SIGCONT and SIGWINCH (on) or leaves them to their defaults
// (off); on only while the console is waited on. Nothing away from a
// terminal.
void watch_terminal(bool on);

// Called at start-up once descriptors 0-2 are sure to be open.
void install_signals();

// Puts the terminal back in the mode it had at start-up, flushes every open
// file and the log, then the console, and ends with status 128+sig. The
// writing out takes a bounded time: what a stalled console or file does
// not take within it is dropped.
[[noreturn]] void finish_session(int sig);
// The same with the status given (a failed write to standard output).
[[noreturn]] void end_session(int status);

// True once the session is ending and its time for writing out is spent:
// a write that waits then gives up.
bool ending_waits_over();

// Called where PendingSignal != 0 is seen. A terminating signal (SIGTERM,
// SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT, and SIGINT when !TerminalSession) calls
// finish_session and never returns. SIGINT in a TerminalSession clears
// PendingSignal, drops the console input read ahead, flushes every open
// file, starts a new line at the terminal and returns true: the caller
// abandons what it is doing (a query: back to the prompt; at the prompt:
// the line typed so far). False when nothing was pending.
bool take_interrupt();

// Called where a read or write gives up for Ctrl-C. False when nothing is
// pending; a terminating signal calls finish_session and never returns;
// true for SIGINT in a TerminalSession, which stays pending until
// take_interrupt.
bool interrupt_pending();
