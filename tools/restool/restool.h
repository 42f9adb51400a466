// The resource tool's command line, callable from tests.
#pragma once
#include <cstdio>

// 0 done, 1 failed, 2 bad command line (usage on err).
int RestoolMain(int argc, char** argv, FILE* out, FILE* err);
