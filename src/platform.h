// Everything that differs between Linux, ARM Linux and Windows: reading standard
// input into our own buffer, the pending-input test, the clocks, and the size of
// a transposition-table slot.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
constexpr std::size_t TTSlotBytes = 24;
#else
constexpr std::size_t TTSlotBytes = 16;
#endif

// Reads up to `size` bytes of standard input; 0 at end of input or on error.
int platform_read_stdin(char* buf, int size);

// True when the operating system holds unread standard input (or cannot tell).
bool platform_input_pending();

// Puts the standard streams in the mode the engine expects (unbuffered output,
// untranslated input).
void platform_init_streams();

// The process clock of the C runtime; elapsed times are taken modulo the width
// of clock_t, so a wrap between two readings (32 bits of microseconds on ARM
// Linux) is harmless.
std::uint64_t process_clock();
std::int64_t process_elapsed_ms(std::uint64_t start);
float process_elapsed_seconds(std::uint64_t start);

// Monotonic wall clock in milliseconds.
std::int64_t wall_time_ms();
