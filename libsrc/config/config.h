// Configuration variables: one table of named text values filled from
// configuration files, the command line and the program, each value with the
// priority of whoever set it. The file is written back in place at exit.
#pragma once
#include <cstdint>

#include "hash.h"

enum { CFG_TEXT = 0, CFG_INT = 1 };

constexpr int CFG_KEY_MAX = 50;    // characters of a key that count
constexpr int CFG_VALUE_MAX = 79;  // longer values are cut
constexpr int CFG_LINE_MAX = 255;  // characters of a file line that are read as a setting

constexpr uint32_t CFG_PRI_FILE = 1;  // file lines without a load filter
constexpr uint32_t CFG_PRI_PROGRAM = 3;
constexpr uint32_t CFG_PRI_ARGS = 0xFFFFFFFF;
constexpr uint32_t CFG_PRI_NEVER_SAVED = 0;

// The name of the file a value came from, shared by every entry loaded from
// it and freed with its last reference; the name follows the count.
struct CfgSource {
  uint32_t refs;
  const char* name() const { return reinterpret_cast<const char*>(this + 1); }
};

struct CfgEntry {
  char key[CFG_KEY_MAX + 1];  // first, so an entry serves as its own key
  char value[CFG_VALUE_MAX + 1];
  uint32_t priority;  // compared unsigned
  CfgSource* source;  // null when set by the program or on the command line
};

union CfgValue {
  char* text;
  int32_t num;
};
inline CfgValue CfgText(const char* s) {
  CfgValue v;
  v.text = const_cast<char*>(s);
  return v;
}
inline CfgValue CfgInt(int32_t n) {
  CfgValue v;
  v.num = n;
  return v;
}

// Ended by a null key.
struct CfgSwitchEntry {
  const char* key;
  uint8_t priority;  // write-back priority (0: never written)
};

enum { CFG_ARG_SET_IF_ABSENT = 0, CFG_ARG_CLEAR = 1, CFG_ARG_TAKES_VALUE = 2 };
// Ended by a zero letter.
struct CfgArgEntry {
  char letter;
  const char* key;
  uint8_t kind;
};

// Priority for a file line's key; called with null for lines without a key.
typedef uint32_t (*CfgLoadFilter)(const char* key);
// Non-zero: append this key when saving to file.
typedef int (*CfgSaveFilter)(const char* file, const char* key);
// True when the switch letter takes a value.
typedef bool (*CfgLetterHandler)(char letter);

extern Hashtable cfg_table;
// The write-back priority CfgSwitchPriority gives an ordinary key.
extern uint8_t cfg_default_priority;

int CfgStartup();
int CfgShutdown();

// 0; 5 when not started; 8 when the file cannot be opened.
int CfgLoadFile(const char* name, CfgLoadFilter filter);
// 0; 5 when not started; 7 when the table cannot be copied; 8 when the file
// cannot be written. The old file stays untouched unless the save succeeds.
int CfgSaveFile(const char* name, CfgSaveFilter filter);
// Always 0.
int CfgParseArgs(int argc, char** argv, CfgLetterHandler handler);

int CfgSetValue(const char* key, int kind, CfgValue value);
// The values joined by single blanks (at most 255 characters).
int CfgSetValues(const char* key, int kind, const CfgValue* values, int count);
// Copies at most len - 1 characters and a terminator; len 0 only tests.
bool CfgGetString(const char* key, char* buf, int len);
// Splits the value at whitespace and commas into *count values at most
// (no limit when *count <= 0); texts are allocated through the current
// allocator set and freed by the caller. *count says how many were read.
bool CfgGetValues(const char* key, int kind, CfgValue* out, int* count);
bool CfgGetValue(const char* key, int kind, CfgValue* out);
// 0, or -1 when absent.
int CfgDeleteKey(const char* key);
bool CfgKeyExists(const char* key);
// 0, or 6 when absent.
int CfgSetPriority(const char* key, uint32_t priority);
uint32_t CfgGetPriority(const char* key);
// 6 when absent; else the source file name (empty when none) and 0.
int CfgGetSource(const char* key, char* buf, int len);
bool CfgSourceIs(const char* file, const char* key);

void CfgSetSwitchTable(const CfgSwitchEntry* rows);
void CfgSetArgTable(const CfgArgEntry* rows);
// The characters that separate key and value in a command-line word.
void CfgSetSeparator(const char* chars);
int CfgSwitchPriority(const char* file, const char* key);
bool CfgSwitchHandler(char letter);
