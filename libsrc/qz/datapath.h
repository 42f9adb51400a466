// An ordered list of folders searched for data files after the plain name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int DATAPATH_MAX_FOLDERS = 16;
// Folder + name, and each piece of a list, must fit this (zero included).
constexpr size_t DATAPATH_NAME_MAX = 128;

// A zeroed record is an empty path.
struct Datapath {
  uint8_t count;
  uint8_t last;     // 0: plain name, else index + 1 of the folder used
  uint8_t noplain;  // non-zero: skip the plain name
  char* folders[DATAPATH_MAX_FOLDERS];  // each ends in "\", "/" or ":"
};

bool DatapathAddOne(Datapath* dp, const char* folder);
// Splits at "+" and ";"; empty or over-long pieces are skipped.
bool DatapathAdd(Datapath* dp, const char* list);
FILE* DatapathFopen(Datapath* dp, const char* name, const char* mode);
// Flags and permission as for open(); the permission is used only with O_CREAT.
int DatapathOpen(Datapath* dp, const char* name, int flags, ...);
// True when a regular file is found; out gets the name as it can be opened
// here (resolved, "/" separators). False with out emptied.
bool DatapathFind(Datapath* dp, const char* name, char* out, size_t outsz);
// The folder of the last open, "" when it was the plain name.
const char* DatapathLastDir(const Datapath* dp);
void DatapathFree(Datapath* dp);
