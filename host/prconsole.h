// prconsole: the host layer. Every text leaves the system through
// show_message, print_console or print_output, which also copy it to the
// log while logging is on; keyboard input comes through read_console_char,
// read_key and read_yes. Streams carry their own push-back, so a character
// given back stays with the stream it was read from.
//
// Standard output is written through a buffer of its own: at a terminal
// it is written out after each text, elsewhere when the buffer fills and
// before the console is read. Every file open for output and the log are
// written out before the console is read and when a query ends, so what a
// program wrote is on disk whenever the interpreter waits. Files and the
// log are written with buffers of their own: a write that a signal
// interrupts is carried on where it stopped, and nothing is lost to it.
// The first write to a file that fails, and a close that fails, show "can't
// write NAME"; that file then drops what is written to it. A write to
// standard output that fails ends the session (status 128+SIGPIPE for a
// broken pipe, 1 otherwise), files flushed. A read that fails shows "can't
// read NAME" and ends that stream's input (the console's: the session).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

// An input stream with a few characters of push-back (the scanner's
// look-ahead and its give-back may both be pending). Each character pushed
// back remembers whether the scanner gave it back after delivering it, so
// that it is logged and counted once, on this stream.
constexpr int PUSH_BACK_SIZE = 4;
struct pr_stream {
  FILE* file;
  int16_t back[PUSH_BACK_SIZE];
  bool given[PUSH_BACK_SIZE];
  int16_t backs;
  bool ended;        // end of input has been met
  bool last_given;   // the last character read had been given back
  bool failed;       // a read failed ("can't read NAME" shown); ended too
  const char* name;  // for that message, while the stream is open
};

// Which file a name designates: its device and inode, so that two names
// of one file are known as one.
struct file_identity {
  dev_t device;
  ino_t inode;
};
// The identity of the file `name` designates; false when there is none.
bool identify_file(const char* name, file_identity* id);
bool same_file(const file_identity& a, const file_identity& b);

// The files open for output; slot 0 is the console ("user"). tell and
// told keep it. A slot whose write failed was reported once, and drops what
// is written to it after.
constexpr int MAX_OPEN_FILES = 15;
struct output_slot {
  const char* name;
  FILE* stream;
  bool failed;
  file_identity id;  // of the file (slot 0: standard output's)
};
extern output_slot OutputFiles[MAX_OPEN_FILES];
// Opens `name` for writing (created or emptied) into the free slot `slot`
// of OutputFiles under the kept name `kept`; false when it cannot be opened.
bool open_output_file(int slot, const char* name, const char* kept);

extern pr_stream ConsoleInput;  // standard input
extern pr_stream* CurrentInput;
extern FILE* CurrentOutput;
extern FILE* LogFile;        // null while logging is off
extern char LogName[1024];   // the log's file name, for its write error
extern bool LogFailed;       // a write to the log failed
extern file_identity LogId;  // the log's file
// Makes `name` the log (created or emptied); false when it cannot be opened.
bool open_log(const char* name);
// Writes out and closes the log; logging is off.
void close_log();
// A character read, copied to the log (written out with the next text).
void log_input_char(int c);
// Line feeds the scanner has delivered from the current input; consult
// resets it.
extern int16_t LineNumber;

extern char* TokenBuffer;
extern uint16_t TokenBufferSize;
extern char* FormatBuffer;
extern uint16_t FormatBufferSize;

// Start and end hooks; host_exit writes out and closes every file and the
// log (a close that fails is reported), then ends with the status.
void host_start();
void host_stop();
[[noreturn]] void host_exit(int status);

// Cleared storage of `size` bytes; "cant allocate " and status 1 on failure.
void* host_alloc(uint32_t size);

// Points CurrentInput and CurrentOutput at the console.
void set_console_streams();

// Formats into FormatBuffer (cut to its size) and returns it.
char* format_text(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// A message line: to the log without its line end, to standard output with.
void show_message(const char* text);
// Prompts and dialogue: to the log and standard output, no line end added.
int16_t print_console(const char* text);
// Term output: to the log and CurrentOutput. `length` bytes of `text`.
int16_t print_output_n(const char* text, size_t length);
int16_t print_output(const char* text);

#ifdef __EMSCRIPTEN__
// The page's port events (host/prweb.h) take a term's text from the
// printer: from begin_capture to end_capture, term output (print_output)
// fills the buffer instead, cut to size - 1 bytes and ended with a NUL, and
// reaches neither the log nor any stream. end_capture returns the length.
void begin_capture(char* buffer, size_t size);
size_t end_capture();
#endif

// Next character of a stream (0..255) or -1 at its end; with push-back.
// Text mode: a carriage return before a line feed is dropped, so CR LF
// reads as one line feed; a carriage return before anything else stays.
int read_stream_char(pr_stream* s);
// Puts a character (or -1) back on a stream; `given` marks a character
// that was delivered once already. The scanner never has more than two
// pending; one more than PUSH_BACK_SIZE is an assertion failure.
void unread_stream_char(pr_stream* s, int c, bool given);
// Opens a file for reading; null when it cannot be opened or is a
// directory, which is no file. Files open for output are written out
// first, so a file read back while it is still being written holds what
// was written to it.
FILE* open_text_file(const char* name);
// Opens a file as an input stream of `s`; false when open_text_file fails.
bool open_stream(pr_stream* s, const char* name);
void close_stream(pr_stream* s);

// The next character of standard input, copied to the log; -1 at its end.
int read_console_char();
// One key without waiting for Enter, echoed, not logged (at a terminal);
// the next byte of standard input otherwise. -1 at the end of input, and
// for Ctrl-D at a terminal (its raw mode reads Ctrl-D as a byte).
//
// A console read that Ctrl-C interrupts at a terminal answers -1 without
// ending the input, and so does every console read after it until the
// interrupt is taken (take_interrupt): the reader gives up what it was
// reading and the query is abandoned. A signal that ends the session ends
// it in the read.
int read_key();
// Reads an answer line; true when its first non-blank character is y or Y.
// The end of input answers no.
bool read_yes();
// "More ?" and an answer.
bool ask_more();

// Console output not copied to the log (the echo of a key, a report that
// is not logged); kept in order with everything else standard output gets.
void write_console(const char* text, size_t length);
// Writes out what standard output has been given so far.
void flush_console();
// Writes out every file open for output and the log.
void flush_output_files();
// Writes out and closes a file of OutputFiles or the log (its write error
// reported as any other).
void close_output_file(FILE* stream);
// The next byte of standard input itself (past the line editor): -1 at
// its end, -2 when Ctrl-C at the terminal interrupted the read (PendingSignal
// stays set); a signal that ends the session ends it here. With
// report_continued, LINE_CONTINUED (-3) when the session came back from
// Ctrl-Z (SIGCONT) while the read waited, for the line editor to put its
// mode back and show its line again.
constexpr int LINE_CONTINUED = -3;
// The same, when the terminal changed its size (SIGWINCH).
constexpr int LINE_RESIZED = -4;
int input_byte(bool report_continued = false);
// Forgets console input read ahead and not yet used (after an interrupt
// at the terminal, which drops what was typed).
void discard_console_input();
// After Ctrl-C at the terminal: a line end, unless one was written since a
// read gave up for it (the tracer ends its line itself).
void end_interrupted_line();

// Hundredths of a second since start-up.
int32_t elapsed_time();
