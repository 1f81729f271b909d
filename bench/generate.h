// Generates script sources of a given size for the benchmarks.
#ifndef ZR_BENCH_GENERATE_H
#define ZR_BENCH_GENERATE_H

#include <cstddef>
#include <string>

// About `bytes` bytes of statements the compiler accepts today: listing
// lines with strings, escapes, "[]" pairs, lines continued inside
// parentheses, comments and blank lines; assignments, calls and
// expressions.
std::string GenerateSource(size_t bytes);

#endif
