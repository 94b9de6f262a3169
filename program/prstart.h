// prstart: start-up. Reads the configuration (host/prconfig.h), sets up the
// zones, the atom table, the builtins and the permanent records, in that
// order.
#pragma once

// Opens on /dev/null any of descriptors 0, 1 and 2 that is closed, before
// anything else is opened: a file opened later must never become the
// console.
void open_standard_descriptors();
// Everything up to the banner.
void init_system();
// The whole program: start-up, consults, the initial query, the top level.
[[noreturn]] void run_program(int argc, char** argv);
