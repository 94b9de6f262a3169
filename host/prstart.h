// prstart: start-up. Reads the configuration, sets up the zones, the atom
// table, the builtins and the permanent records, in that order.
#pragma once
#include <cstdint>

constexpr int CONFIG_NUMBERS = 8;
constexpr uint16_t DEFAULT_BUFFER_SIZE = 1000;
// Smallest buffers accepted: a parse report shows up to 80 characters of
// the token, and a number token needs 14 bytes.
constexpr uint16_t MIN_BUFFER_SIZE = 81;

constexpr unsigned long MAX_CONFIG_NUMBER = 65535;

// Reads "quarvel.inf" into the eight numbers; false (numbers untouched) when
// it is missing or cannot be read ("can't read quarvel.inf"). Numbers it
// does not hold, numbers above 65535 and negative numbers keep the values
// they had (the defaults).
bool read_config(uint16_t numbers[CONFIG_NUMBERS]);
// Opens on /dev/null any of descriptors 0, 1 and 2 that is closed, before
// anything else is opened: a file opened later must never become the
// console.
void open_standard_descriptors();
// Everything up to the banner.
void init_system();
// The whole program: start-up, consults, the initial query, the top level.
[[noreturn]] void run_program(int argc, char** argv);
