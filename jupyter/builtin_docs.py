"""Writes builtins.json, the builtins' names and manual texts for the
Quarvel kernel's completion and inspection, from the manual:

    python3 builtin_docs.py docs/manual.md builtins/prbltin.cpp OUT.json

Section 5 of the manual documents the builtins, most under a heading
"#### NAME" of their own, the tracing builtins as the items of a list in
"5.8 Tracing". Every builtin registered in builtins/prbltin.cpp must have
its text, and nothing else is taken: the script fails otherwise.
"""

import json
import re
import sys


def registered(source):
    with open(source, encoding="utf-8") as f:
        return re.findall(r'\{bi_[a-z_]*, "([a-z_]*)"[,}]', f.read())


def sections(manual):
    """The builtin section of the manual as (title, lines) per heading."""
    with open(manual, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("## 5. "))
    end = next(i for i, l in enumerate(lines) if i > start and l.startswith("## "))
    result = []
    title, body = None, []
    for line in lines[start:end]:
        if line.startswith("#"):
            if title is not None:
                result.append((title, body))
            title, body = line, []
        else:
            body.append(line)
    result.append((title, body))
    return result


def clean(lines):
    text = "\n".join(l for l in lines if not re.fullmatch(r"\s*<!--.*-->\s*", l))
    return re.sub(r"\n{3,}", "\n\n", text).strip()


def docs_of(manual):
    docs = {}
    group = None
    for title, body in sections(manual):
        if title.startswith("### "):
            group = title[4:].strip()
        if title.startswith("#### "):
            name = title[5:].strip()
            docs[name] = "**%s** (%s)\n\n%s" % (name, group, clean(body))
        elif title.startswith("### ") and "Tracing" in title:
            text = clean(body)
            intro = text.split("\n\n")[0]
            items = re.findall(r"^- (.*(?:\n  .*)*)", text, re.M)
            for item in items:
                item = re.sub(r"\n  ", "\n", item)
                names = re.findall(r"(?:^|; |, and )`([a-z_]+)`", item)
                for name in names:
                    docs[name] = "**%s** (%s)\n\n%s\n\n%s" % (name, group, intro, item)
    return docs


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: builtin_docs.py MANUAL PRBLTIN_CPP OUT.json\n")
        return 2
    names = registered(argv[2])
    docs = docs_of(argv[1])
    missing = [n for n in names if n not in docs]
    if missing or not names:
        sys.stderr.write("builtin_docs.py: no manual text for: %s\n" % " ".join(missing))
        return 1
    out = {"names": sorted(names), "docs": {n: docs[n] for n in sorted(names)}}
    with open(argv[3], "w", encoding="utf-8") as f:
        json.dump(out, f, indent=1, sort_keys=True)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
