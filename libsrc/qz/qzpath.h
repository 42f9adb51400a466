// File names on this machine: names are built with DOS separators ("\"), and
// the data may not match the case that the program asks for.
#pragma once
#include <cstddef>
#include <cstdio>

// Fits name, with "\" turned into "/", into out. A name that exists as written
// is kept; otherwise each part is looked up without regard to case, folder by
// folder (an exact match wins, else the first by byte order). Parts that do
// not exist stay as written, so the result also serves to create a file.
// False (out emptied when outsz > 0) when name is null or the result does not
// fit outsz bytes.
bool qz_resolve_path(const char* name, char* out, size_t outsz);

// fopen / open through qz_resolve_path (names up to QZ_PATH_MAX - 1 chars).
constexpr size_t QZ_PATH_MAX = 260;
FILE* qz_fopen(const char* name, const char* mode);
int qz_open(const char* name, int flags, int mode = 0);

// For names that come from data files, recordings or the player: false for
// an absolute name (leading "/" or "\", or a drive "x:") or one with a ".."
// part.
bool qz_name_is_safe(const char* name);
