// prtop: the top level, which reads the queries typed at the prompt and
// answers them, and the initial query of query.ini.
#pragma once

// The interactive loop; returns when a query quits.
//
// A query read at the prompt that made nothing lasting gives back what
// reading it took: when it ends (answered, failed, abandoned, interrupted)
// with the heap, string zone and temp zone where they stood once it had
// been read and its clause made, the heap top goes back to where it stood
// before the query was read, and so does the string zone top unless
// reading the query created an atom. A query that could not be read gives
// its text back the same way.
//
// With standard input a terminal (or the page's interactive option, see
// host/prweb.h), an overflow of the control stack, trail or substitution
// stack abandons the query after its report and dialogue: every file is
// written out, the stacks are emptied, every cell is unbound and the prompt
// comes back; an overflow while the query was read leaves the current
// input as it was. Elsewhere it ends the session.
void top_level();
// Runs the first query of the file; 0 when it quit.
int run_initial_query(const char* name);
