// prconfig: the configuration file quarvel.inf, eight numbers: the six
// zones' sizes, the token buffer's and the format buffer's. Start-up
// reads it; the program checker takes a folder's sizes from it.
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
