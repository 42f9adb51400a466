// Shared inside the configuration library.
#pragma once
#include <string>

#include "config.h"

extern int cfg_started;

// A key argument as the table sees it: its first 50 characters.
struct CfgKey {
  char text[CFG_KEY_MAX + 1];
  explicit CfgKey(const char* key);
};

CfgEntry* cfg_find(const char* key);
bool cfg_is_space(char c);

CfgSource* cfg_source_new(const char* name);
void cfg_source_take(CfgSource* s);
void cfg_source_release(CfgSource* s);
void cfg_release_all(Hashtable* t);

// The program's and the command line's set: the priority only rises.
int cfg_set(const char* key, const char* value, uint32_t priority);
// A file line's set: refused (6) below an entry of higher priority.
int cfg_set_from_file(const char* key, const char* value, uint32_t priority, CfgSource* source);

// One line of a file, split: the key is the first run of non-whitespace, the
// value the rest before the first ";" (trailing blanks included).
struct CfgLine {
  bool has_key = false;
  std::string key, value;
  bool has_comment = false;
  std::string comment;  // after the ";"
};
CfgLine cfg_split_line(const std::string& line);
