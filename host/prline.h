// prline: the line editor, used only when standard input and standard
// output are both terminals (and the terminal can move its cursor). The
// console then takes its characters from the editor's lines instead of
// reading standard input: the scanner, the log, line counting and push-back
// see the same characters as from a pipe. The editor shows as its prompt
// the text printed since the last line end (so "?-", "More ?" or a
// program's own prompt is on the screen once), holds a query of several
// lines until it is complete (showing "> " before each further line), keeps
// the queries typed in ~/.quarvel_history and completes names on Tab.
// Nothing it writes to the screen goes to the log. Built without libedit,
// LineEditing stays false and the console reads standard input.
#pragma once
#include <cstddef>

// True while console lines come from the editor (set by line_start).
extern bool LineEditing;

// Decides at start-up whether the editor is used; the editor itself is set
// up at its first line.
void line_start();
// Text written to standard output, for the next prompt. Called only while
// LineEditing is on.
void line_note_output(const char* text, size_t length);
// Characters of the editor's last lines are still to be read.
bool line_pending();
// Forgets them (Ctrl-C drops what was typed ahead).
void line_discard();
// What line_char answers when Ctrl-C interrupted the line outside the "?-"
// prompt: PendingSignal stays set, and the reader gives up (the query is
// abandoned). At the "?-" prompt the editor takes the interrupt itself: the
// lines typed so far are dropped and the prompt is shown again.
constexpr int LINE_INTERRUPTED = -2;

// The next character of the console (0..255), -1 at the end of input
// (Ctrl-D on an empty line, then always), or LINE_INTERRUPTED.
int line_char();
