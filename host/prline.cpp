// prline: the line editor at a terminal, on libedit's own interface.
#include "host/prline.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

bool LineEditing;

#ifndef PR_HAVE_LIBEDIT

void line_start() {}
void line_note_output(const char*, size_t) {}
bool line_pending() {
  return false;
}
void line_discard() {}
int line_char() {
  return -1;
}

#else

#include <dirent.h>
#include <fcntl.h>
#include <histedit.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/pratom.h"
#include "host/prconsole.h"
#include "host/prsignal.h"

namespace {

constexpr int HISTORY_SIZE = 1000;
constexpr const char* HISTORY_NAME = "/.quarvel_history";
constexpr const wchar_t* CONTINUATION_PROMPT = L"> ";
// Bytes that are no character of the locale travel through the editor as
// these wide characters (0xDC00 + the byte), and come back as the byte.
constexpr wchar_t RAW_BYTE_BASE = 0xDC00;

EditLine* Editor;
History* Queries;
bool EditorFailed;  // libedit could not be set up: standard input is read
bool InputEnded;    // Ctrl-D met; the end of input stays
bool Interrupted;   // Ctrl-C ended the last line
bool InputClosed;   // standard input itself ended (not Ctrl-D)
std::string HistoryPath;

// The text written since the last line end: the next prompt.
constexpr size_t TAIL_SIZE = 256;
char Tail[TAIL_SIZE];
size_t TailLength;

std::wstring Prompt;

// The characters of the lines the editor gave, not yet read.
std::string Text;
size_t TextPos;

// The shape of a query's text so far, as the scanner will read it: open
// lists, an open string, an open comment. A comment opens at "/*" wherever
// it stands, inside a string too, as the scanner's character reader sees it.
struct text_state {
  int depth;
  bool in_string;
  bool in_comment;
  bool slash;  // a "/" that may open a comment
  int comment_prev;
  bool seen;  // something other than white space
};
text_state Shape;

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void shape_char(text_state& s, int c) {
  if (s.in_comment) {
    if (s.comment_prev == '*' && c == '/') {
      s.in_comment = false;
      s.comment_prev = ' ';
    } else {
      s.comment_prev = c;
    }
    return;
  }
  if (s.slash) {
    s.slash = false;
    if (c == '*') {
      s.in_comment = true;
      return;
    }
    shape_char(s, '/' + 256);  // the "/" as an ordinary character
  }
  if (c == '/') {
    s.slash = true;
    return;
  }
  if (c > 255) c -= 256;
  if (s.in_string) {
    if (c == '"') s.in_string = false;
    return;
  }
  if (is_blank(c)) return;
  s.seen = true;
  if (c == '"') s.in_string = true;
  if (c == '(') ++s.depth;
  if (c == ')' && s.depth > 0) --s.depth;
}

bool shape_open(const text_state& s) {
  return s.depth > 0 || s.in_string || s.in_comment;
}

// ---- characters: bytes to wide characters and back

// Decodes one character from the front of `bytes`; returns how many bytes
// it took, 0 when a longer sequence may still come.
size_t decode(const char* bytes, size_t length, bool complete, wchar_t* out) {
  mbstate_t state{};
  wchar_t wc = 0;
  size_t r = mbrtowc(&wc, bytes, length, &state);
  if (r == static_cast<size_t>(-2) && !complete && length < MB_LEN_MAX)
    return 0;
  if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
    *out = static_cast<wchar_t>(RAW_BYTE_BASE +
                                static_cast<unsigned char>(bytes[0]));
    return 1;
  }
  *out = wc;
  return r == 0 ? 1 : r;
}

std::wstring widen(const char* bytes, size_t length) {
  std::wstring out;
  size_t i = 0;
  while (i < length) {
    wchar_t wc;
    i += decode(bytes + i, length - i, true, &wc);
    out += wc;
  }
  return out;
}

void append_narrow(std::string& out, const wchar_t* from, const wchar_t* to) {
  char bytes[MB_LEN_MAX];
  for (; from < to; ++from) {
    wchar_t wc = *from;
    if (wc >= RAW_BYTE_BASE + 0x80 && wc <= RAW_BYTE_BASE + 0xFF) {
      out += static_cast<char>(wc - RAW_BYTE_BASE);
      continue;
    }
    mbstate_t state{};
    size_t n = wcrtomb(bytes, wc, &state);
    if (n != static_cast<size_t>(-1)) out.append(bytes, n);
  }
}

// ---- libedit's hooks

// The key that Ctrl-C stands for inside the editor (the terminal turns the
// real one into SIGINT), and the one that then ends the line.
constexpr wchar_t INTERRUPT_KEY = 0x03;
constexpr wchar_t FINISH_KEY = 0x1C;
constexpr wchar_t CONTINUED_KEY = 0x1D;
constexpr wchar_t RESIZED_KEY = 0x1E;

// Reads one character from standard input. A signal that ends the session
// ends it there; Ctrl-C comes back at once as INTERRUPT_KEY.
int read_wide(EditLine*, wchar_t* out) {
  static char pending[MB_LEN_MAX];
  static size_t pending_length;
  for (;;) {
    if (pending_length > 0) {
      size_t used = decode(pending, pending_length, false, out);
      if (used > 0) {
        pending_length -= used;
        memmove(pending, pending + used, pending_length);
        return 1;
      }
    }
    int byte = input_byte(true);
    if (byte == LINE_CONTINUED || byte == LINE_RESIZED) {
      *out = byte == LINE_CONTINUED ? CONTINUED_KEY : RESIZED_KEY;
      return 1;
    }
    if (byte >= 0) {
      pending[pending_length++] = static_cast<char>(byte);
      continue;
    }
    if (byte == LINE_INTERRUPTED) {
      pending_length = 0;
      *out = INTERRUPT_KEY;
      return 1;
    }
    if (pending_length > 0) {
      size_t used = decode(pending, pending_length, true, out);
      pending_length -= used;
      memmove(pending, pending + used, pending_length);
      return 1;
    }
    *out = 0;
    InputClosed = true;
    return 0;
  }
}

wchar_t* prompt_text(EditLine*) {
  return Prompt.data();
}

// Bytes of the line before the cursor.
std::string before_cursor(const LineInfoW* line) {
  std::string out;
  append_narrow(out, line->buffer, line->cursor);
  return out;
}

std::string common_prefix(const std::vector<std::string>& names) {
  std::string prefix = names[0];
  for (const std::string& name : names) {
    size_t n = 0;
    while (n < prefix.size() && n < name.size() && prefix[n] == name[n])
      ++n;
    prefix.resize(n);
  }
  return prefix;
}

int terminal_columns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 80;
}

void list_names(const std::vector<std::string>& names) {
  size_t width = 0;
  for (const std::string& name : names)
    width = std::max(width, name.size());
  width += 2;
  size_t per_line =
      std::max<size_t>(1, static_cast<size_t>(terminal_columns()) / width);
  fputc('\n', stdout);
  for (size_t i = 0; i < names.size(); ++i) {
    bool last = (i + 1) % per_line == 0 || i + 1 == names.size();
    fputs(names[i].c_str(), stdout);
    if (last)
      fputc('\n', stdout);
    else
      fprintf(stdout, "%*s", static_cast<int>(width - names[i].size()), "");
  }
  fflush(stdout);
}

// Completes `typed` (bytes) from `names`: inserts what all of them share
// beyond it and then `ending` when only one is left; lists them when there
// is nothing to insert.
unsigned char complete_from(EditLine* e, const std::string& typed,
                            std::vector<std::string>& names,
                            const char* ending) {
  if (names.empty()) return CC_ERROR;
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string insert = common_prefix(names).substr(typed.size());
  if (names.size() == 1) insert += ending;
  if (insert.empty()) {
    list_names(names);
    return CC_REDISPLAY;
  }
  std::wstring wide = widen(insert.data(), insert.size());
  el_winsertstr(e, wide.c_str());
  return CC_REFRESH;
}

unsigned char complete_file(EditLine* e, const std::string& typed,
                            bool quote_follows) {
  size_t slash = typed.rfind('/');
  std::string folder =
      slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  std::string base = typed.substr(folder.size());
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return CC_ERROR;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && (base.empty() || base[0] != '.')) continue;
    if (name.compare(0, base.size(), base) == 0) names.push_back(folder + name);
  }
  closedir(dir);
  // A file's name is followed by the string's closing quote, a
  // directory's by "/".
  char ending[2] = {quote_follows ? '\0' : '"', '\0'};
  if (names.size() == 1) {
    struct stat info;
    if (stat(names[0].c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      ending[0] = '/';
  }
  if (names.size() > 1) {
    // Listed by their last part, as a directory listing shows them.
    std::string prefix = common_prefix(names);
    if (prefix.size() == typed.size()) {
      for (std::string& name : names)
        name = name.substr(folder.size());
      std::sort(names.begin(), names.end());
      list_names(names);
      return CC_REDISPLAY;
    }
  }
  return complete_from(e, typed, names, ending);
}

bool ends_word(char c) {
  return is_blank(c) || c == '(' || c == ')' || c == '"' || c == '|';
}

// Tab: inside a string a file name, elsewhere an atom's name.
unsigned char complete(EditLine* e, int) {
  const LineInfoW* line = el_wline(e);
  std::string before = before_cursor(line);
  text_state s = Shape;
  for (char c : before)
    shape_char(s, static_cast<unsigned char>(c));
  bool quote_follows = line->cursor < line->lastchar && *line->cursor == L'"';
  if (s.in_string) {
    size_t quote = before.rfind('"');
    return complete_file(
        e, quote == std::string::npos ? before : before.substr(quote + 1),
        quote_follows);
  }
  size_t start = before.size();
  while (start > 0 && !ends_word(before[start - 1]))
    --start;
  std::string typed = before.substr(start);
  if (typed.empty()) return CC_ERROR;
  std::vector<std::string> names;
  for (atom_entry* bucket : AtomTable)
    for (atom_entry* a = bucket; a; a = a->next)
      if (strncmp(a->name, typed.c_str(), typed.size()) == 0)
        names.push_back(a->name);
  return complete_from(e, typed, names, " ");
}

// Keys a terminal may send around pasted text.
unsigned char ignore_key(EditLine*, int) {
  return CC_NORM;
}

// Ctrl-C: the line is shown whole with "^C" after it, and ends.
unsigned char interrupt_key(EditLine* e, int) {
  const LineInfoW* line = el_wline(e);
  el_cursor(e, static_cast<int>(line->lastchar - line->cursor));
  el_winsertstr(e, L"^C");
  Interrupted = true;
  static const wchar_t finish[] = {FINISH_KEY, 0};
  el_wpush(e, finish);
  return CC_REFRESH;
}

// Back from Ctrl-Z: the editor's terminal mode again (the shell left its
// own), and the line shown anew on the line the shell's report left.
unsigned char continued_key(EditLine* e, int) {
  el_set(e, EL_PREP_TERM, 0);
  el_set(e, EL_PREP_TERM, 1);
  return CC_REDISPLAY;
}

// A new terminal size: the line laid out for it.
unsigned char resized_key(EditLine* e, int) {
  el_resize(e);
  return CC_REDISPLAY;
}

unsigned char finish_key(EditLine*, int) {
  return Interrupted ? CC_NEWLINE : CC_NORM;
}

void bind(const char* key, const char* function) {
  el_set(Editor, EL_BIND, key, function, nullptr);
}

// ---- the history file
//
// ~/.quarvel_history, in the editor's own format: a first line
// "_HiStOrY_V2_", then an entry a line, its blanks, line ends and
// backslashes written as escapes. It is read with a bound, and only when it
// is a regular file (a FIFO, /dev/zero or a terminal is never waited on or
// read without end). A history that is there but cannot be read in full is
// never written over: the session keeps its entries to itself. Each save
// reads the file again and adds the entries typed since the last save, so
// that two sessions at once keep both their entries. A symbolic link is
// followed: the file it leads to is the one rewritten (a link to /dev/null
// keeps history off). The new text is written to an unnamed file beside it
// (O_TMPFILE) that is given a name only for the moment of the rename, so a
// save stopped midway leaves nothing behind; nothing but the history file
// is ever changed.

constexpr size_t HISTORY_BOUND = 1 << 20;
constexpr const char* HISTORY_COOKIE = "_HiStOrY_V2_";

std::string HistoryTarget;  // the file the name leads to
bool HistoryUsable;         // read in full (or not there yet): may be saved
std::vector<std::string> Unsaved;  // entries typed since the last save

// Undoes the escapes of a line of the history file.
std::string unescape(const char* p, const char* end) {
  std::string out;
  auto next = [&]() { return p < end ? *p++ : '\0'; };
  while (p < end) {
    char c = *p++;
    if (c != '\\' || p == end) {
      out += c;
      continue;
    }
    char d = next();
    switch (d) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'a':
        out += '\a';
        break;
      case 'v':
        out += '\v';
        break;
      case 'f':
        out += '\f';
        break;
      case 's':
        out += ' ';
        break;
      case 'E':
        out += '\033';
        break;
      case '\n':
      case '$':
        break;     // a hidden line end, an anchor: nothing
      case 'M': {  // \M-c and \M^c: the byte with its top bit set
        char how = next();
        char e = next();
        int byte = how == '^' ? (e == '?' ? 0x7F : e & 0x1F) : e;
        out += static_cast<char>(byte | 0x80);
        break;
      }
      case '^': {
        char e = next();
        out += static_cast<char>(e == '?' ? 0x7F : e & 0x1F);
        break;
      }
      default:
        if (d >= '0' && d <= '7') {
          int value = d - '0';
          for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
            value = value * 8 + (*p++ - '0');
          out += static_cast<char>(value & 0xFF);
        } else {
          out += d;  // "\\" and any other: the character itself
        }
    }
  }
  return out;
}

// The history file's text, read with a bound: false when it is there but
// is no regular file, cannot be read, or is larger than the bound; true
// with *absent when it is not there.
bool read_history_text(const std::string& path, std::string* text,
                       bool* absent) {
  *absent = false;
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *absent = errno == ENOENT;
    return *absent;
  }
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  char chunk[8192];
  while (ok) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(chunk, static_cast<size_t>(n));
    if (text->size() > HISTORY_BOUND) ok = false;
  }
  close(fd);
  return ok;
}

// The entries of the history file into `h`; false as read_history_text,
// or when the text is not a history.
bool load_history(History* h, const std::string& path) {
  std::string text;
  bool absent;
  if (!read_history_text(path, &text, &absent)) return false;
  if (absent || text.empty()) return true;
  size_t cookie = strlen(HISTORY_COOKIE);
  if (text.compare(0, cookie, HISTORY_COOKIE) != 0 ||
      (text.size() > cookie && text[cookie] != '\n'))
    return false;
  HistEvent event;
  size_t at = cookie + 1;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string entry = unescape(text.data() + at, text.data() + end);
    history(h, &event, H_ENTER, entry.c_str());
    at = end + 1;
  }
  return true;
}

// Where the history is written: the file the name leads to through its
// links. False for a link that leads nowhere (it is left as it is).
bool find_history_target() {
  char* real = realpath(HistoryPath.c_str(), nullptr);
  if (real) {
    HistoryTarget = real;
    free(real);
    return true;
  }
  struct stat status;
  if (errno != ENOENT || lstat(HistoryPath.c_str(), &status) == 0 ||
      errno != ENOENT)
    return false;
  HistoryTarget = HistoryPath;
  return true;
}

History* new_history() {
  History* h = history_init();
  if (!h) return nullptr;
  HistEvent event;
  history(h, &event, H_SETSIZE, HISTORY_SIZE);
  history(h, &event, H_SETUNIQUE, 1);
  return h;
}

// A file for the new text beside the target: unnamed where the file system
// allows (*named false), else a name of mkstemp's in `fresh`.
int new_history_file(std::string* fresh, bool* named) {
  size_t slash = HistoryTarget.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : HistoryTarget.substr(0, slash + 1);
#ifdef O_TMPFILE
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    *named = false;
    return fd;
  }
#endif
  *fresh = HistoryTarget + ".XXXXXX";
  *named = true;
  return mkstemp(fresh->data());
}

// Gives an unnamed file a name beside the target, for the rename.
bool name_history_file(int fd, std::string* fresh) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *fresh = HistoryTarget + ".new" + std::to_string(getpid()) + "-" +
             std::to_string(attempt);
    if (linkat(AT_FDCWD, link, AT_FDCWD, fresh->c_str(), AT_SYMLINK_FOLLOW) ==
        0)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The file as it is now, with the entries typed since the last save after
// it, written anew; nothing when it cannot be read in full or written.
void save_history() {
  if (!HistoryUsable || Unsaved.empty()) return;
  History* merged = new_history();
  if (!merged) return;
  HistEvent event;
  if (load_history(merged, HistoryTarget)) {
    for (const std::string& entry : Unsaved)
      history(merged, &event, H_ENTER, entry.c_str());
    // Ending signals wait until the file is whole (they are taken after).
    sigset_t block, saved;
    sigfillset(&block);
    sigprocmask(SIG_BLOCK, &block, &saved);
    std::string fresh;
    bool named = false;
    int fd = new_history_file(&fresh, &named);
    FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    bool written =
        f && history(merged, &event, H_SAVE_FP, f) >= 0 && fflush(f) == 0;
    // The unnamed file has its name from here to the rename only, and is
    // closed after it.
    if (written && !named) named = written = name_history_file(fd, &fresh);
    if (written && rename(fresh.c_str(), HistoryTarget.c_str()) == 0) {
      Unsaved.clear();
      named = false;
    }
    if (f)
      fclose(f);
    else if (fd >= 0)
      close(fd);
    if (named) unlink(fresh.c_str());
    sigprocmask(SIG_SETMASK, &saved, nullptr);
  }
  history_end(merged);
}

void add_history(const std::string& entry) {
  size_t first = entry.find_first_not_of(' ');
  if (!Queries || first == std::string::npos) return;
  size_t last = entry.find_last_not_of(' ');
  std::string text = entry.substr(first, last - first + 1);
  HistEvent event;
  if (history(Queries, &event, H_FIRST) == 0 && text == event.str) return;
  history(Queries, &event, H_ENTER, text.c_str());
  Unsaved.push_back(text);
  // A file that cannot be written for a while keeps at most what it holds.
  if (Unsaved.size() > static_cast<size_t>(HISTORY_SIZE))
    Unsaved.erase(Unsaved.begin());
  save_history();
}

bool set_up() {
  // Characters beyond ASCII are read and shown in the terminal's own
  // encoding; numbers are printed as always (LC_NUMERIC stays "C").
  setlocale(LC_CTYPE, "");
  Editor = el_init("quarvel", stdin, stdout, stderr);
  if (!Editor) return false;
  el_set(Editor, EL_EDITOR, "emacs");
  el_set(Editor, EL_GETCFN, read_wide);
  el_wset(Editor, EL_PROMPT, prompt_text);
  Queries = new_history();
  if (Queries) {
    el_set(Editor, EL_HIST, history, Queries);
    const char* home = getenv("HOME");
    if (home && *home) {
      HistoryPath = std::string(home) + HISTORY_NAME;
      HistoryUsable =
          find_history_target() && load_history(Queries, HistoryTarget);
    }
  }
  el_set(Editor, EL_ADDFN, "quarvel-complete", "Complete a name", complete);
  el_set(Editor, EL_ADDFN, "quarvel-ignore", "Ignore a key", ignore_key);
  el_set(Editor, EL_ADDFN, "quarvel-interrupt", "Interrupt", interrupt_key);
  el_set(Editor, EL_ADDFN, "quarvel-finish", "End an interrupted line",
         finish_key);
  el_set(Editor, EL_ADDFN, "quarvel-continued", "Resume after a stop",
         continued_key);
  el_set(Editor, EL_ADDFN, "quarvel-resized", "Take the new width",
         resized_key);
  bind("^I", "quarvel-complete");
  bind("^R", "em-inc-search-prev");
  bind("\033[200~", "quarvel-ignore");
  bind("\033[201~", "quarvel-ignore");
  bind("\033[1~", "ed-move-to-beg");
  bind("\033[7~", "ed-move-to-beg");
  bind("\033[H", "ed-move-to-beg");
  bind("\033OH", "ed-move-to-beg");
  bind("\033[4~", "ed-move-to-end");
  bind("\033[8~", "ed-move-to-end");
  bind("\033[F", "ed-move-to-end");
  bind("\033OF", "ed-move-to-end");
  bind("\033[3~", "ed-delete-next-char");
  bind("\033[1;5D", "ed-prev-word");
  bind("\033[1;5C", "em-next-word");
  el_source(Editor, nullptr);  // the user's ~/.editrc, if any
  // Bound after it: Ctrl-C must end the line whatever the user's keys.
  bind("^C", "quarvel-interrupt");
  bind("^\\", "quarvel-finish");
  bind("^]", "quarvel-continued");
  bind("^^", "quarvel-resized");
  // Pasted text arrives as typed, without bracketing marks.
  fputs("\033[?2004l", stdout);
  fflush(stdout);
  return true;
}

// The prompt for the first line: the text after the last line end, cut to
// what stands on the cursor's own row of the screen.
void set_first_prompt() {
  std::wstring tail = widen(Tail, TailLength);
  size_t columns = static_cast<size_t>(terminal_columns());
  if (tail.size() >= columns)
    tail = tail.substr(tail.size() - tail.size() % columns);
  Prompt = tail;
}

// One line from the editor, appended to Text; false at the end of input.
bool edit_line() {
  int count = 0;
  const wchar_t* line = el_wgets(Editor, &count);
  TailLength = 0;  // the cursor is at the start of a line now
  if (!line) return false;
  append_narrow(Text, line, line + count);
  return true;
}

enum line_result { LINES_READ, LINES_ENDED, LINES_INTERRUPTED };

// Reads the next lines into Text: one line, or at the "?-" prompt as many
// lines as a query takes.
line_result read_lines() {
  Text.clear();
  TextPos = 0;
  bool query = TailLength == 2 && Tail[0] == '?' && Tail[1] == '-';
  set_first_prompt();
  std::wstring first_prompt = Prompt;
  if (!Prompt.empty()) {
    // The prompt is on the screen already: the editor writes it over.
    fputc('\r', stdout);
    fflush(stdout);
  }
  Shape = text_state{};
  std::string entry;
  for (;;) {
    size_t start = Text.size();
    bool read = edit_line();
    if (Interrupted) {
      Interrupted = false;
      Text.clear();
      if (!query) return LINES_INTERRUPTED;
      // At the prompt: the query typed so far is dropped, the prompt
      // comes back on a new line.
      take_interrupt();
      TailLength = 0;
      Shape = text_state{};
      entry.clear();
      Prompt = first_prompt;
      continue;
    }
    if (!read) {
      // The editor showed Ctrl-D as "^D"; the screen is left as without it.
      if (!InputClosed) {
        fputs("\b\b  \b\b", stdout);
        fflush(stdout);
      }
      InputEnded = true;
      return Text.empty() ? LINES_ENDED : LINES_READ;
    }
    if (!query) return LINES_READ;
    for (size_t i = start; i < Text.size(); ++i) {
      int c = static_cast<unsigned char>(Text[i]);
      bool outside = !Shape.in_string;
      shape_char(Shape, c);
      entry += (c == '\n' || c == '\r') && outside ? ' ' : static_cast<char>(c);
    }
    if (Shape.seen && !shape_open(Shape)) break;
    Prompt = shape_open(Shape) ? CONTINUATION_PROMPT : L"";
  }
  add_history(entry);
  return LINES_READ;
}

}  // namespace

void line_start() {
  const char* term = getenv("TERM");
  LineEditing = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term &&
                *term && strcmp(term, "dumb") != 0;
}

void line_note_output(const char* text, size_t length) {
  for (size_t i = length; i > 0; --i) {
    if (text[i - 1] == '\n' || text[i - 1] == '\r') {
      TailLength = 0;
      text += i;
      length -= i;
      break;
    }
  }
  if (length >= TAIL_SIZE) {
    text += length - TAIL_SIZE;
    length = TAIL_SIZE;
  }
  if (TailLength + length > TAIL_SIZE) {
    size_t drop = TailLength + length - TAIL_SIZE;
    memmove(Tail, Tail + drop, TailLength - drop);
    TailLength -= drop;
  }
  memcpy(Tail + TailLength, text, length);
  TailLength += length;
}

bool line_pending() {
  return TextPos < Text.size();
}

void line_discard() {
  Text.clear();
  TextPos = 0;
}

int line_char() {
  if (TextPos < Text.size()) return static_cast<unsigned char>(Text[TextPos++]);
  if (EditorFailed) return input_byte();
  if (interrupt_pending()) return LINE_INTERRUPTED;
  if (InputEnded) return -1;
  if (!Editor && !set_up()) {
    EditorFailed = true;
    return input_byte();
  }
  switch (read_lines()) {
    case LINES_READ:
      return static_cast<unsigned char>(Text[TextPos++]);
    case LINES_INTERRUPTED:
      return LINE_INTERRUPTED;
    default:
      return -1;
  }
}

#endif
