// File services of the game: numbered file names, existence along the data
// path, whole-file reads. Copying and deleting are the loop services' own
// (loopserv.h), which world loading shares.
#pragma once

#include <cstdio>

#include "datapath.h"
#include "loopserv.h"

// Numbers name in place: the last run of '0' characters takes a number in
// octal digits, most significant first, from 0 up, until no file of that
// name opens along the path. Answers name, or null (name unchanged) when
// all 8^width names are taken.
char* next_number_dpath_fname(Datapath* path, char* name);
// Creates the next numbered name in the folder "gen", counting the names
// in "gen" and in the folders of the environment variable GEN_DIR; null
// when none is free or it cannot be opened.
FILE* fopen_gen(const char* name, const char* mode);
// The name opens along the game's data path.
bool file_exists(const char* name);
// The whole file, at most *length bytes of it, in a new block (MemFree
// it); *length becomes the bytes read. Null when it cannot be opened or
// the block cannot be had.
void* load_file(const char* name, int* length);
