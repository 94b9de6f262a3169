// prconsole: console and log output, keyboard input, the clock.
#include "host/prconsole.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "host/prweb.h"

pr_stream ConsoleInput;
pr_stream* CurrentInput;
FILE* CurrentOutput;
FILE* LogFile;
int16_t LineNumber;

char* TokenBuffer;
uint16_t TokenBufferSize;
char* FormatBuffer;
uint16_t FormatBufferSize;

static std::chrono::steady_clock::time_point StartTime;

void host_start() {
  StartTime = std::chrono::steady_clock::now();
  ConsoleInput.file = stdin;
  ConsoleInput.backs = 0;
  ConsoleInput.ended = false;
  web_start();
}

void host_stop() {}

void host_exit(int status) {
  fflush(nullptr);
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

static void log_text(const char* text, size_t length) {
  if (!LogFile) return;
  fwrite(text, 1, length, LogFile);
  fflush(LogFile);
}

void show_message(const char* text) {
  size_t length = strlen(text);
  log_text(text, length);
  fwrite(text, 1, length, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

int16_t print_console(const char* text) {
  size_t length = strlen(text);
  log_text(text, length);
  fwrite(text, 1, length, stdout);
  fflush(stdout);
  return static_cast<int16_t>(length);
}

int16_t print_output_n(const char* text, size_t length) {
  log_text(text, length);
  fwrite(text, 1, length, CurrentOutput);
  fflush(stdout);
  return static_cast<int16_t>(length);
}

int16_t print_output(const char* text) {
  return print_output_n(text, strlen(text));
}

// The next byte of the stream's file, or -1 at its end.
static int read_byte(pr_stream* s) {
  web_before_read(s->file == stdin);
  s->last_given = false;
  int c = getc(s->file);
  if (c == EOF) {
    s->ended = true;
    return -1;
  }
  return c;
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
  int next = getc(s->file);
  if (next == '\n') return next;
  if (next != EOF) ungetc(next, s->file);
  return c;
}

void unread_stream_char(pr_stream* s, int c, bool given) {
  if (s->backs < static_cast<int16_t>(sizeof s->back / sizeof s->back[0])) {
    s->given[s->backs] = given;
    s->back[s->backs++] = static_cast<int16_t>(c);
  }
}

FILE* open_text_file(const char* name) {
  FILE* f = fopen(name, "r");
  if (!f) return nullptr;
  struct stat status;
  if (fstat(fileno(f), &status) != 0 || S_ISDIR(status.st_mode)) {
    fclose(f);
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
  return true;
}

void close_stream(pr_stream* s) {
  if (s->file && s->file != stdin) fclose(s->file);
  s->file = nullptr;
  s->backs = 0;
}

int read_console_char() {
  int c = read_stream_char(&ConsoleInput);
  // A character the scanner gave back was logged when it first came.
  if (c >= 0 && LogFile && !ConsoleInput.last_given) fputc(c, LogFile);
  return c;
}

// At a terminal: one key in non-canonical mode without the driver's echo,
// echoed here. Elsewhere: the next byte of standard input.
int read_key() {
  if (ConsoleInput.backs == 0) web_key_next();
  if (ConsoleInput.backs > 0 || !isatty(STDIN_FILENO))
    return read_stream_char(&ConsoleInput);
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0)
    return read_stream_char(&ConsoleInput);
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int c = read_byte(&ConsoleInput);  // a lone key: nothing to wait for after it
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (c >= 0 && c != '\n' && c != '\r') {
    fputc(c, stdout);
    fflush(stdout);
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
  while (c >= 0 && c != '\n') c = read_console_char();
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
