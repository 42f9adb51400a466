// The library's printf engine: integers, 16.16 (%f %q) and 24.8 (%F %Q)
// fixed point, booleans (%b), binary (%B), texts by id (%S).
// Every integer conversion takes a 32-bit int argument (pass int32_t, never
// long); %s takes a const char*, %p a pointer (printed as upper-case hex);
// %n takes a pointer and writes nothing.
#pragma once
#include <cstdarg>
#include <cstddef>

// Bounded forms: never write more than size bytes, always terminate when
// size > 0. Answer the number of characters stored (without the zero), 0 for
// a null buffer or size 0, -1 when %S meets no lookup routine.
int qz_snprintf(char* buf, size_t size, const char* fmt, ...);
int qz_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap);

// Unbounded forms for callers that size their buffers themselves.
int qz_sprintf(char* buf, const char* fmt, ...);
int qz_vsprintf(char* buf, const char* fmt, va_list ap);

// Formats that come from data: the arguments a format takes, in order, one
// letter each ('d' a 32-bit int for every numeric, character and boolean
// conversion, 's' a text, 'S' a text id, 'p' a pointer for %p and %n), into
// kinds (terminated); their count, -1 when they do not fit.
int qz_format_kinds(const char* fmt, char* kinds, size_t size);
// True when fmt takes exactly the arguments kinds names.
bool qz_format_takes(const char* fmt, const char* kinds);
// fmt formatted with the arguments, which kinds names, when it takes
// exactly those; any other text is copied as it stands, bounded, with a
// warning.
int qz_checked_snprintf(char* buf, size_t size, const char* fmt, const char* kinds, ...);
int qz_checked_vsnprintf(char* buf, size_t size, const char* fmt, const char* kinds, va_list ap);

// Id-to-text routine used by %S (null by default).
typedef const char* (*QzStringHook)(int id);
void qz_set_string_hook(QzStringHook hook);

// Formats into a 2,048-byte block of the temporary stack and writes it to
// standard output: the character count, 0 when no block could be had, -1 on a
// short write.
int qz_printf(const char* fmt, ...);
