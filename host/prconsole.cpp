// prconsole: console and log output, keyboard input, the clock.
#include "host/prconsole.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "host/prerror.h"
#include "host/prline.h"
#include "host/prsignal.h"
#include "host/prweb.h"

output_slot OutputFiles[MAX_OPEN_FILES];
pr_stream ConsoleInput;
pr_stream* CurrentInput;
FILE* CurrentOutput;
FILE* LogFile;
char LogName[1024];
bool LogFailed;
int16_t LineNumber;

char* TokenBuffer;
uint16_t TokenBufferSize;
char* FormatBuffer;
uint16_t FormatBufferSize;

// Standard output's buffer: bytes [ConsoleFrom, ConsoleUsed) wait to be
// written. At a terminal it is written out after every text.
constexpr size_t CONSOLE_BUFFER_SIZE = 8192;
static char ConsoleText[CONSOLE_BUFFER_SIZE];
static size_t ConsoleFrom;
static size_t ConsoleUsed;
static bool ConsoleIsTerminal;
// Bytes given to standard output so far, and the last of them.
static uint64_t ConsoleBytes;
static char ConsoleLast;
// ConsoleBytes when a console read first gave up for Ctrl-C, or NO_MARK.
constexpr uint64_t NO_MARK = ~uint64_t{0};
static uint64_t InterruptMark = NO_MARK;

// Standard input's buffer: bytes [KeyFrom, KeyUsed) are read and not yet
// delivered. KeysEnded once a read found the end of input.
constexpr size_t KEY_BUFFER_SIZE = 4096;
static char KeyText[KEY_BUFFER_SIZE];
static size_t KeyFrom;
static size_t KeyUsed;
static bool KeysEnded;
// What console_byte and file_byte answer for a read Ctrl-C interrupted.
constexpr int INTERRUPTED = -2;
static_assert(INTERRUPTED == LINE_INTERRUPTED, "the editor answers alike");
// The line a failed push-back assertion names.
constexpr int PUSH_BACK_ASSERT_LINE = 348;

static std::chrono::steady_clock::time_point StartTime;

void host_start() {
  StartTime = std::chrono::steady_clock::now();
  ConsoleIsTerminal = isatty(STDOUT_FILENO);
  ConsoleInput.file = stdin;
  ConsoleInput.backs = 0;
  ConsoleInput.ended = false;
  ConsoleInput.name = "user";
  web_start();
  line_start();
}

void host_stop() {}

// Every file still open is closed here, so that a close that fails is
// reported before the end.
void host_exit(int status) {
  for (int i = 1; i < MAX_OPEN_FILES; ++i) {
    if (!OutputFiles[i].stream) continue;
    close_output_file(OutputFiles[i].stream);
    OutputFiles[i].stream = nullptr;
  }
  close_log();
  flush_console();
  std::exit(status);
}

void* host_alloc(uint32_t size) {
  void* block = calloc(size + 16, 1);
  if (!block) {
    show_message("cant allocate ");
    host_stop();
    host_exit(1);
  }
  return block;
}

void set_console_streams() {
  CurrentInput = &ConsoleInput;
  CurrentOutput = stdout;
}

char* format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(FormatBuffer, FormatBufferSize, format, args);
  va_end(args);
  return FormatBuffer;
}

bool identify_file(const char* name, file_identity* id) {
  struct stat status;
  if (stat(name, &status) != 0) return false;
  *id = {status.st_dev, status.st_ino};
  return true;
}

bool same_file(const file_identity& a, const file_identity& b) {
  return a.device == b.device && a.inode == b.inode;
}

static file_identity identity_of(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return {0, 0};
  return {status.st_dev, status.st_ino};
}

// What a file or the log has been given and not yet written: bytes
// [from, used) of text.
constexpr size_t FILE_BUFFER_SIZE = 4096;
struct file_buffer {
  char text[FILE_BUFFER_SIZE];
  size_t from;
  size_t used;
};
static file_buffer FileBuffers[MAX_OPEN_FILES];  // by slot; 0 unused
static file_buffer LogBuffer;
file_identity LogId;
// LogFile was opened by open_log (the unit tests set memory streams).
static bool LogOwned;

// A file open for output: its name, its failure mark, its buffer.
struct output_target {
  FILE* stream;
  const char* name;
  bool* failed;
  file_buffer* buffer;
};

static bool target_of(FILE* stream, output_target* t) {
  if (!stream || stream == stdout) return false;
  if (stream == LogFile) {
    if (!LogOwned) return false;
    *t = {stream, LogName, &LogFailed, &LogBuffer};
    return true;
  }
  for (int i = 1; i < MAX_OPEN_FILES; ++i) {
    if (OutputFiles[i].stream == stream) {
      *t = {stream, OutputFiles[i].name, &OutputFiles[i].failed,
            &FileBuffers[i]};
      return true;
    }
  }
  return false;
}

// A write to a file has failed: one message, the first time; the file
// drops what it holds and what it is given after.
static void file_failed(const output_target& t) {
  // A broken pipe on a file is that file's error alone.
  if (errno == EPIPE && PendingSignal == SIGPIPE) PendingSignal = 0;
  t.buffer->from = t.buffer->used = 0;
  if (*t.failed) return;
  *t.failed = true;
  // Not in FormatBuffer: the text being written may be there.
  char text[sizeof LogName + 16];
  snprintf(text, sizeof text, "can't write %s", t.name);
  show_message(text);
}

// Waits until `fd` can take more (it was left non-blocking), or a signal.
static void wait_writable(int fd) {
  pollfd p = {fd, POLLOUT, 0};
  poll(&p, 1, -1);
}

enum write_result { WRITE_DONE, WRITE_FAILED, WRITE_DROPPED };

// Writes bytes [*from, used) of `text` to `fd`. A write that a signal cuts
// short, or that would block, is carried on; but a signal that ends the
// session ends it here, and while the session ends the writing gives up
// once its time is spent (ending_waits_over). Ctrl-C at the terminal drops
// what the console has not shown yet, as the terminal itself drops it; a
// file keeps its text. WRITE_FAILED with errno set by the failed write.
static write_result write_out(int fd, const char* text, size_t* from,
                              size_t used, bool console) {
  while (*from < used) {
    ssize_t n = write(fd, text + *from, used - *from);
    int error = errno;
    if (n > 0) {
      *from += static_cast<size_t>(n);
      if (*from == used) break;
    } else if (n == 0 ||
               (error != EINTR && error != EAGAIN && error != EWOULDBLOCK)) {
      errno = n == 0 ? EIO : error;
      return WRITE_FAILED;
    }
    // Cut short, interrupted or would block.
    if (ending_waits_over()) return WRITE_DROPPED;
    if (interrupt_pending() && console) return WRITE_DROPPED;
    if (n < 0 && error != EINTR) wait_writable(fd);
  }
  return WRITE_DONE;
}

// Writes out what a file has been given.
static void drain(const output_target& t) {
  file_buffer* b = t.buffer;
  if (b->from == b->used) {
    b->from = b->used = 0;
    return;
  }
  write_result r =
      write_out(fileno(t.stream), b->text, &b->from, b->used, false);
  if (r == WRITE_FAILED) {
    file_failed(t);
    return;
  }
  b->from = b->used = 0;
}

// Into the file's buffer, written out when it fills. A file that failed
// once drops what follows; a stream of no slot (the unit tests' memory
// streams) is written with stdio.
static void write_file(FILE* stream, const char* text, size_t length) {
  output_target t;
  if (!target_of(stream, &t)) {
    fwrite(text, 1, length, stream);
    return;
  }
  while (length > 0 && !*t.failed) {
    file_buffer* b = t.buffer;
    if (b->used == FILE_BUFFER_SIZE) drain(t);
    if (*t.failed) return;
    size_t room = FILE_BUFFER_SIZE - b->used;
    size_t part = length < room ? length : room;
    memcpy(b->text + b->used, text, part);
    b->used += part;
    text += part;
    length -= part;
  }
}

static void flush_file(FILE* stream) {
  output_target t;
  if (!target_of(stream, &t)) {
    if (stream) fflush(stream);
    return;
  }
  if (!*t.failed) drain(t);
}

void flush_output_files() {
  for (int i = 1; i < MAX_OPEN_FILES; ++i)
    if (OutputFiles[i].stream) flush_file(OutputFiles[i].stream);
  if (LogFile) flush_file(LogFile);
}

// A close that fails may be where a write is lost (a network file
// system reports it there): it is reported as a failed write.
void close_output_file(FILE* stream) {
  output_target t;
  bool ours = target_of(stream, &t);
  flush_file(stream);
  if (fclose(stream) != 0 && ours) file_failed(t);
  if (ours) t.buffer->from = t.buffer->used = 0;
}

static FILE* open_for_writing(const char* name, file_identity* id) {
  FILE* f = fopen(name, "w");
  if (!f) return nullptr;
  *id = identity_of(fileno(f));
  return f;
}

bool open_output_file(int slot, const char* name, const char* kept) {
  file_identity id;
  FILE* f = open_for_writing(name, &id);
  if (!f) return false;
  OutputFiles[slot] = {kept, f, false, id};
  FileBuffers[slot].from = FileBuffers[slot].used = 0;
  return true;
}

bool open_log(const char* name) {
  close_log();
  FILE* f = name[0] ? open_for_writing(name, &LogId) : nullptr;
  if (!f) return false;
  LogFile = f;
  LogOwned = true;
  snprintf(LogName, sizeof LogName, "%s", name);
  LogFailed = false;
  LogBuffer.from = LogBuffer.used = 0;
  return true;
}

void close_log() {
  if (LogFile) close_output_file(LogFile);
  LogFile = nullptr;
  LogOwned = false;
}

void flush_console() {
  if (ConsoleFrom < ConsoleUsed &&
      write_out(STDOUT_FILENO, ConsoleText, &ConsoleFrom, ConsoleUsed, true) ==
          WRITE_FAILED) {
    int status = errno == EPIPE ? 128 + SIGPIPE : 1;
    ConsoleFrom = ConsoleUsed = 0;
    end_session(status);
  }
  ConsoleFrom = ConsoleUsed = 0;
}

// Into the buffer, written out when it fills.
static void put_console(const char* text, size_t length) {
  if (length == 0) return;
  if (LineEditing) line_note_output(text, length);  // the editor's prompt
  ConsoleBytes += length;
  ConsoleLast = text[length - 1];
  while (length > 0) {
    if (ConsoleUsed == CONSOLE_BUFFER_SIZE) flush_console();
    size_t room = CONSOLE_BUFFER_SIZE - ConsoleUsed;
    size_t part = length < room ? length : room;
    memcpy(ConsoleText + ConsoleUsed, text, part);
    ConsoleUsed += part;
    text += part;
    length -= part;
  }
}

// A text is complete: at a terminal it is shown at once.
static void console_text_done() {
  if (ConsoleIsTerminal) flush_console();
}

void write_console(const char* text, size_t length) {
  put_console(text, length);
  console_text_done();
}

// Every text the log gets comes here, and every character read through
// log_input_char: one buffer, one report when it fails.
static void log_text(const char* text, size_t length) {
  if (!LogFile) return;
  write_file(LogFile, text, length);
  flush_file(LogFile);
}

void log_input_char(int c) {
  if (!LogFile) return;
  char byte = static_cast<char>(c);
  write_file(LogFile, &byte, 1);
}

void show_message(const char* text) {
  size_t length = strlen(text);
  log_text(text, length);
  put_console(text, length);
  put_console("\n", 1);
  console_text_done();
}

int16_t print_console(const char* text) {
  size_t length = strlen(text);
  log_text(text, length);
  write_console(text, length);
  return static_cast<int16_t>(length);
}

#ifdef __EMSCRIPTEN__
static char* CaptureText;  // null while no capture is open
static size_t CaptureSize;
static size_t CaptureLength;

void begin_capture(char* buffer, size_t size) {
  CaptureText = buffer;
  CaptureSize = size;
  CaptureLength = 0;
  buffer[0] = 0;
}

size_t end_capture() {
  CaptureText = nullptr;
  return CaptureLength;
}

static void capture(const char* text, size_t length) {
  size_t room = CaptureSize - 1 - CaptureLength;
  if (length > room) length = room;
  memcpy(CaptureText + CaptureLength, text, length);
  CaptureLength += length;
  CaptureText[CaptureLength] = 0;
}
#endif

int16_t print_output_n(const char* text, size_t length) {
#ifdef __EMSCRIPTEN__
  if (CaptureText) {
    capture(text, length);
    return static_cast<int16_t>(length);
  }
#endif
  log_text(text, length);
  if (CurrentOutput == stdout)
    write_console(text, length);
  else
    write_file(CurrentOutput, text, length);
  return static_cast<int16_t>(length);
}

int16_t print_output(const char* text) {
  return print_output_n(text, strlen(text));
}

// Everything written so far reaches its file before the console is
// waited on.
static void before_waiting() {
  flush_output_files();
  flush_console();
}

static int give_up_read() {
  if (InterruptMark == NO_MARK) InterruptMark = ConsoleBytes;
  return INTERRUPTED;
}

// A byte of the console read one too far (after a carriage return), to be
// read again first.
constexpr int NO_BYTE = -3;
static int ConsoleHeld = NO_BYTE;

// The next byte of the console: from the line editor at a terminal,
// otherwise from standard input itself.
static int console_byte() {
  if (ConsoleHeld != NO_BYTE) {
    int c = ConsoleHeld;
    ConsoleHeld = NO_BYTE;
    return c;
  }
  return LineEditing ? line_char() : input_byte();
}

// The mode a one-key read (read_key) needs, while it waits.
static const termios* KeyMode;

static int wait_for_input(bool report_continued);
static void read_failed(const char* name);

int input_byte(bool report_continued) {
  if (KeyFrom < KeyUsed) return static_cast<unsigned char>(KeyText[KeyFrom++]);
  if (interrupt_pending()) return give_up_read();
  if (KeysEnded) return -1;
  before_waiting();
  watch_terminal(true);
  int c = wait_for_input(report_continued);
  watch_terminal(false);
  return c;
}

static int wait_for_input(bool report_continued) {
  for (;;) {
    if (Continued) {  // back from Ctrl-Z: the shell's mode is in force
      Continued = 0;
      if (KeyMode) tcsetattr(STDIN_FILENO, TCSANOW, KeyMode);
      if (report_continued) return LINE_CONTINUED;
    }
    if (Resized) {
      Resized = 0;
      if (report_continued) return LINE_RESIZED;
    }
    ssize_t n = read(STDIN_FILENO, KeyText, web_read_size(sizeof KeyText));
    if (n > 0) {
      KeyUsed = static_cast<size_t>(n);
      KeyFrom = 1;
      return static_cast<unsigned char>(KeyText[0]);
    }
    if (n < 0 && errno == EINTR) {
      if (interrupt_pending()) return give_up_read();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {STDIN_FILENO, POLLIN, 0};
      poll(&p, 1, -1);  // a signal ends the wait, and is looked at here
      if (interrupt_pending()) return give_up_read();
      continue;
    }
    KeysEnded = true;
    if (n < 0) {  // an input that cannot be read is no end of input
      read_failed("user");
      end_session(1);
    }
    return -1;
  }
}

// "can't read NAME", not in FormatBuffer (a report may be formatted there).
static void read_failed(const char* name) {
  char text[sizeof LogName + 16];
  snprintf(text, sizeof text, "can't read %s", name ? name : "");
  show_message(text);
}

// The next byte of a file; a read that a signal interrupts is retried
// (INTERRUPTED for Ctrl-C at the terminal). A read that fails is reported
// once and ends the stream: what follows the failure is never read as if
// it followed what came before.
static int file_byte(pr_stream* s) {
  if (s->failed) return EOF;
  for (;;) {
    int c = getc(s->file);
    if (c != EOF || !ferror(s->file)) return c;
    if (errno != EINTR) {
      s->failed = true;
      read_failed(s->name);
      return EOF;
    }
    clearerr(s->file);
    if (interrupt_pending()) return INTERRUPTED;
  }
}

void discard_console_input() {
  line_discard();
  ConsoleHeld = NO_BYTE;
  KeyFrom = KeyUsed = 0;
  ConsoleInput.backs = 0;
}

static bool reads_console(const pr_stream* s) {
  return s == &ConsoleInput && s->file == stdin;
}

// The next byte of the stream's source, -1 at its end, INTERRUPTED.
static int next_byte(pr_stream* s) {
  return reads_console(s) ? console_byte() : file_byte(s);
}

// The next byte of the stream, or -1 at its end (or when an interrupt
// makes the reader give up).
static int read_byte(pr_stream* s) {
  web_before_read(reads_console(s));
  s->last_given = false;
  int c = next_byte(s);
  if (c == INTERRUPTED) return -1;  // not the end: the reader gives up
  if (c == EOF) {
    s->ended = true;
    return -1;
  }
  return c;
}

void end_interrupted_line() {
  bool ended = InterruptMark != NO_MARK && ConsoleBytes > InterruptMark &&
               ConsoleLast == '\n';
  InterruptMark = NO_MARK;
  if (!ended) write_console("\n", 1);
}

int read_stream_char(pr_stream* s) {
  if (s->backs > 0) {
    --s->backs;
    s->last_given = s->given[s->backs];
    return s->back[s->backs];
  }
  int c = read_byte(s);
  if (c != '\r') return c;
  // Text mode: a carriage return ending a line is not a character; one
  // followed by anything else is.
  int next = next_byte(s);
  if (next == '\n') return next;
  if (next >= 0) {  // read one too far: give it back where it came from
    if (reads_console(s))
      ConsoleHeld = next;
    else
      ungetc(next, s->file);
  }
  return c;
}

void unread_stream_char(pr_stream* s, int c, bool given) {
  PR_ASSERT(s->backs < PUSH_BACK_SIZE, "prconsole", PUSH_BACK_ASSERT_LINE);
  s->given[s->backs] = given;
  s->back[s->backs++] = static_cast<int16_t>(c);
}

FILE* open_text_file(const char* name) {
  flush_output_files();
  FILE* f = fopen(name, "r");
  if (!f) return nullptr;
  // A directory is no file; errno says which (for quarvel.inf's report).
  struct stat status;
  int error = fstat(fileno(f), &status) != 0 ? errno
              : S_ISDIR(status.st_mode)      ? EISDIR
                                             : 0;
  if (error) {
    fclose(f);
    errno = error;
    return nullptr;
  }
  return f;
}

bool open_stream(pr_stream* s, const char* name) {
  FILE* f = open_text_file(name);
  if (!f) return false;
  s->file = f;
  s->backs = 0;
  s->ended = false;
  s->failed = false;
  s->name = name;
  return true;
}

void close_stream(pr_stream* s) {
  if (s->file && s->file != stdin) fclose(s->file);
  s->file = nullptr;
  s->backs = 0;
  s->name = nullptr;
}

int read_console_char() {
  int c = read_stream_char(&ConsoleInput);
  // A character the scanner gave back was logged when it first came.
  if (c >= 0 && !ConsoleInput.last_given) log_input_char(c);
  return c;
}

constexpr int CTRL_D = 4;

// At a terminal: one key in non-canonical mode without the driver's echo,
// echoed here. Elsewhere: the next byte of standard input.
int read_key() {
  if (ConsoleInput.backs == 0) web_key_next();
  if (ConsoleInput.backs > 0 || line_pending() || !isatty(STDIN_FILENO))
    return read_stream_char(&ConsoleInput);
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0)
    return read_stream_char(&ConsoleInput);
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  bool editing = LineEditing;  // the key is read past the line editor
  LineEditing = false;
  KeyMode = &raw;
  int c = read_byte(&ConsoleInput);  // a lone key: nothing to wait for after it
  KeyMode = nullptr;
  LineEditing = editing;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (c == CTRL_D) return -1;
  if (c >= 0 && c != '\n' && c != '\r') {
    char echo = static_cast<char>(c);
    write_console(&echo, 1);
    flush_console();
  }
  return c;
}

static bool is_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool read_yes() {
  int answer;
  do {
    answer = read_console_char();
  } while (answer >= 0 && is_space(answer));
  if (answer < 0) return false;
  int c = answer;
  while (c >= 0 && c != '\n')
    c = read_console_char();
  return answer == 'y' || answer == 'Y';
}

bool ask_more() {
  print_console("More ?");
  return read_yes();
}

int32_t elapsed_time() {
  auto since = std::chrono::steady_clock::now() - StartTime;
  return static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count() /
      10);
}
