// Profile files (qz.ini, gshell.ini) with the semantics the shell expects:
// sections and keys match without regard to case, integer reads fall back to
// a default only when the key is missing, writes keep the rest of the file.
#pragma once
#include <cstddef>

// The file name is taken as given (relative names from the game folder).
int plat_profile_get_int(const char* section, const char* key, int def, const char* file);
// Copies the value (or def when the key is missing) into out, cut to fit;
// answers the length copied.
size_t plat_profile_get_string(const char* section, const char* key, const char* def, char* out,
                               size_t outsz, const char* file);
// Sets the key (a null value deletes it). Saved through a temporary file in
// the same folder and a rename. Answers false when the file cannot be written.
bool plat_profile_write_string(const char* section, const char* key, const char* value,
                               const char* file);
