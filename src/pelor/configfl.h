// The game's configuration: "pelor.cfg" from the working folder with the
// command line on top, and the file written back at exit with the keys
// that belong in it.
#pragma once

#include <cstdint>

constexpr const char* PELOR_CFG = "pelor.cfg";

// The full name "pelor.cfg" was found under at start-up, empty when it was
// not found (nothing is written back then).
extern char pelor_cfg_file[260];

void init_config(int argc, char** argv);
// Writes "pelor.cfg" back (only when it was found) and ends the table.
void shutdown_config();
// Every key of the file: 6.
uint32_t pelors_read_priority(const char* key);
// A key set by the command line or the program: the library's switch rule
// ("fly" and "@SWITCH:" values never, others with the default priority 1);
// a key from a file: only back into that file.
int should_pelor_write_you(const char* file, const char* key);
