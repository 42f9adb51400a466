// The logbook's files in the game folder's "logs": made when missing, and
// replaced only whole, by a flushed copy renamed over the old file, so that
// a crash or a full disk never leaves half a file in its place.
#pragma once

#include <string>

constexpr const char* LOGS_FOLDER = "logs";

// Makes "logs" when it is missing; false when it cannot be had.
bool make_logs_folder();
// The name as it opens in the game folder ("" when it does not fit).
std::string game_path(const char* name);
// The file exists in the game folder.
bool log_file_exists(const char* name);
// Renames (over an existing target); false when it did not.
bool rename_log_file(const char* from, const char* to);
void delete_log_file(const char* name);
// Flushes the file to the disk; false when it cannot.
bool sync_log_file(const char* name);
// The temporary name a replacement of name is written under.
std::string temp_name_of(const char* name);
// Flushes temp and renames it over name.
bool replace_log_file(const char* temp, const char* name);
// Copies source over target by way of target's temporary name. A copy
// that cannot be written ends the program with the disk-full message; one
// whose source does not open answers false.
bool copy_log_file(const char* source, const char* target);
