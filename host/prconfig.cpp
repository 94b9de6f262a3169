// prconfig: reading quarvel.inf.
#include "host/prconfig.h"

#include <cerrno>
#include <cstdio>

#include "host/prconsole.h"

// The next number of the file: true with *value, or false where the text
// is not a number (or at the end). A number with a minus sign, or one too
// large for *value, gives a value above MAX_CONFIG_NUMBER: no size.
static bool next_number(FILE* f, unsigned long* value) {
  int c;
  do {
    c = getc(f);
  } while (c == ' ' || (c >= '\t' && c <= '\r'));
  bool negative = c == '-';
  if (c == '+' || c == '-') c = getc(f);
  if (c < '0' || c > '9') return false;
  unsigned long n = 0;
  for (; c >= '0' && c <= '9'; c = getc(f))
    if (n <= MAX_CONFIG_NUMBER)
      n = n * 10 + static_cast<unsigned long>(c - '0');
  if (c != EOF) ungetc(c, f);
  *value = negative ? MAX_CONFIG_NUMBER + 1 : n;
  return true;
}

bool read_config(uint16_t numbers[CONFIG_NUMBERS]) {
  FILE* f = open_text_file("quarvel.inf");
  if (!f) {
    // A file that is there but cannot be read is no missing file.
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR)
      show_message("quarvel.inf missing using default configuration");
    else
      show_message("can't read quarvel.inf");
    return false;
  }
  // Reading stops at the first text that is not a number; a number above
  // 65535, or below 0, is unusable. Either way the size keeps its default.
  for (int i = 0; i < CONFIG_NUMBERS; ++i) {
    unsigned long value;
    if (!next_number(f, &value)) break;
    if (value <= MAX_CONFIG_NUMBER) numbers[i] = static_cast<uint16_t>(value);
  }
  if (ferror(f)) show_message("can't read quarvel.inf");
  fclose(f);
  return true;
}
