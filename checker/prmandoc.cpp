// prmandoc: a build tool, the one reader of the builtins' texts in the
// manual. Section 5 of docs/manual.md documents the builtins: most under a
// heading "#### name" of their own, the others (the tracing builtins) as the
// items "- `name` ..." of the list in their section's opening, after that
// section's opening paragraph. Every builtin registered in
// builtins/prbltin.cpp (its row "{bi_name, "name", ...}") must have its
// text, and every heading must name a registered builtin: the tool fails,
// naming them, otherwise. It writes one of two forms:
//
//   prmandoc --inc MANUAL REGISTRY OUT.inc    the language server's hover
//       texts, as a C++ table: each entry up to its first example or screen.
//   prmandoc --json MANUAL REGISTRY OUT.json  the Jupyter kernel's
//       builtins.json, {"names": [...], "docs": {name: text}}: each entry
//       whole, examples and screens included, headed by the builtin's name
//       and its section.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct entry {
  std::string hover;  // up to the first example or screen
  std::string whole;  // with the name, the section, examples and screens
};

bool starts(const std::string& line, const std::string& prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

bool read_lines(const char* path, std::vector<std::string>* lines) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines->push_back(line);
  return !lines->empty();
}

// The names of the registry's rows "{bi_routine, "name", min, max}".
std::vector<std::string> registered(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    size_t at = line.find("{bi_");
    if (at == std::string::npos) continue;
    size_t open = line.find(", \"", at);
    if (open == std::string::npos) continue;
    size_t close = line.find('"', open + 3);
    if (close == std::string::npos) continue;
    names.push_back(line.substr(open + 3, close - open - 3));
  }
  return names;
}

// The text of lines without the leading and trailing blanks and line ends.
std::string stripped(const std::string& text) {
  size_t first = text.find_first_not_of(" \n");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \n");
  return text.substr(first, last - first + 1);
}

// The end of an entry's hover text: an example, a screen, a comment line of
// the manual's checks.
bool ends_hover(const std::string& line) {
  return starts(line, "Example:") || starts(line, "```") ||
         starts(line, "<!--");
}

// A comment line of the manual's checks, "<!-- ... -->".
bool is_comment(const std::string& line) {
  std::string text = stripped(line);
  return starts(text, "<!--") && text.size() >= 7 &&
         text.compare(text.size() - 3, 3, "-->") == 0;
}

// An entry's lines as the kernel shows them: the comment lines left out,
// runs of empty lines made one.
std::string whole_text(const std::vector<std::string>& body) {
  std::string text;
  bool gap = false;
  for (const std::string& line : body) {
    if (is_comment(line)) continue;
    if (stripped(line).empty()) {
      gap = true;
      continue;
    }
    if (!text.empty()) text.append(gap ? "\n\n" : "\n");
    gap = false;
    text += line;
  }
  return text;
}

std::string hover_text(const std::vector<std::string>& body) {
  std::string text;
  for (const std::string& line : body) {
    if (ends_hover(line)) break;
    text += line + "\n";
  }
  return stripped(text);
}

// The builtins a list item tells of: the names in backticks it opens with
// or that follow "; " or ", and " (as in "`a` does this; `b` that").
std::vector<std::string> item_names(const std::string& item) {
  std::vector<std::string> names;
  size_t at = 0;
  while ((at = item.find('`', at)) != std::string::npos) {
    size_t end = item.find('`', at + 1);
    if (end == std::string::npos) break;
    bool leads = at == 0 || (at >= 2 && item.compare(at - 2, 2, "; ") == 0) ||
                 (at >= 6 && item.compare(at - 6, 6, ", and ") == 0);
    std::string name = item.substr(at + 1, end - at - 1);
    bool plain = !name.empty();
    for (char c : name)
      plain = plain && ((c >= 'a' && c <= 'z') || c == '_');
    if (leads && plain) names.push_back(name);
    at = end + 1;
  }
  return names;
}

// Reads the entries of section 5 into *entries: every heading's, and the
// list items' of the builtins among `builtins`. False, with the fault on
// standard error, when two headings name one builtin. A list item may
// mention a builtin another item tells of ("`trace` does"): the first
// item, or the builtin's own heading, is its entry.
bool read_entries(const std::vector<std::string>& lines,
                  const std::set<std::string>& builtins,
                  std::map<std::string, entry>* entries) {
  size_t from = 0;
  while (from < lines.size() && !starts(lines[from], "## 5. "))
    ++from;
  size_t to = from + 1;
  while (to < lines.size() && !starts(lines[to], "## "))
    ++to;
  // Section 5 as (heading, lines) per heading; a line in a screen (between
  // ``` lines) is never a heading.
  std::vector<std::pair<std::string, std::vector<std::string>>> parts;
  bool screen = false;
  for (size_t i = from; i < to && i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (starts(line, "```")) screen = !screen;
    if (!screen && starts(line, "#"))
      parts.push_back({line, {}});
    else if (!parts.empty())
      parts.back().second.push_back(line);
  }
  bool sound = true;
  std::set<std::string> headed, listed;
  std::string section;
  for (const auto& [heading, body] : parts) {
    if (starts(heading, "#### ")) {
      std::string name = stripped(heading.substr(5));
      if (!headed.insert(name).second) {
        std::cerr << "prmandoc: the manual has two entries for " << name
                  << "\n";
        sound = false;
      }
      (*entries)[name] = {hover_text(body), "**" + name + "** (" + section +
                                                ")\n\n" + whole_text(body)};
      continue;
    }
    if (!starts(heading, "### ")) continue;
    section = stripped(heading.substr(4));
    // The section's opening paragraph, then the items of its lists.
    size_t i = 0;
    while (i < body.size() &&
           (stripped(body[i]).empty() || is_comment(body[i])))
      ++i;
    std::string lead;
    for (; i < body.size() && !stripped(body[i]).empty(); ++i)
      lead += (lead.empty() ? "" : "\n") + body[i];
    for (; i < body.size(); ++i) {
      if (!starts(body[i], "- ")) continue;
      std::string item = body[i].substr(2);
      for (size_t j = i + 1; j < body.size() && starts(body[j], "  "); ++j)
        item.append("\n").append(body[j], 2, std::string::npos);
      for (const std::string& name : item_names(item))
        if (builtins.count(name) && !headed.count(name) &&
            listed.insert(name).second)
          (*entries)[name] = {
              lead + "\n\n" + item,
              "**" + name + "** (" + section + ")\n\n" + lead + "\n\n" + item};
    }
  }
  return sound;
}

// The text quoted for the table's language: a C++ string literal (a line of
// the text a line of source, every byte outside printable ASCII an octal
// escape) or a JSON string (UTF-8 passes through).
enum class quoting { cpp, json };

std::string quoted(const std::string& text, quoting as) {
  std::string out = "\"";
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    char code[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += as == quoting::cpp ? "\\n\"\n    \"" : "\\n";
    } else if (c < 0x20 || (as == quoting::cpp && c >= 0x7f)) {
      snprintf(code, sizeof code, as == quoting::cpp ? "\\%03o" : "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::string form = argc == 5 ? argv[1] : "";
  if (form != "--inc" && form != "--json") {
    std::cerr << "usage: prmandoc --inc|--json MANUAL REGISTRY OUTPUT\n";
    return 2;
  }
  std::vector<std::string> manual, registry;
  for (int i : {2, 3}) {
    if (!read_lines(argv[i], i == 2 ? &manual : &registry)) {
      std::cerr << "prmandoc: cannot read " << argv[i] << "\n";
      return 1;
    }
  }
  std::vector<std::string> names = registered(registry);
  if (names.empty()) {
    std::cerr << "prmandoc: no builtin rows in " << argv[3] << "\n";
    return 1;
  }
  std::set<std::string> builtins(names.begin(), names.end());
  std::map<std::string, entry> entries;
  bool sound = read_entries(manual, builtins, &entries);
  for (const std::string& name : names)
    if (!entries.count(name)) {
      std::cerr << "prmandoc: the manual has no text for the builtin " << name
                << "\n";
      sound = false;
    }
  for (const auto& [name, e] : entries)
    if (!builtins.count(name)) {
      std::cerr << "prmandoc: the manual tells of " << name
                << ", which is not a builtin\n";
      sound = false;
    }
  if (!sound) return 1;

  std::ofstream out(argv[4]);
  if (form == "--inc") {
    out << "// Generated by checker/prmandoc.cpp from docs/manual.md: do not "
           "edit.\n";
    out << "static const manual_entry ManualEntries[] = {\n";
    for (const std::string& name : names)
      out << "    {" << quoted(name, quoting::cpp) << ",\n    "
          << quoted(entries[name].hover, quoting::cpp) << "},\n";
    out << "};\n";
  } else {
    std::sort(names.begin(), names.end());
    out << "{\n \"docs\": {";
    const char* comma = "\n";
    for (const std::string& name : names) {
      out << comma << "  " << quoted(name, quoting::json) << ": "
          << quoted(entries[name].whole, quoting::json);
      comma = ",\n";
    }
    out << "\n },\n \"names\": [";
    comma = "\n";
    for (const std::string& name : names) {
      out << comma << "  " << quoted(name, quoting::json);
      comma = ",\n";
    }
    out << "\n ]\n}\n";
  }
  out.close();
  if (!out) {
    std::cerr << "prmandoc: cannot write " << argv[4] << "\n";
    return 1;
  }
  return 0;
}
