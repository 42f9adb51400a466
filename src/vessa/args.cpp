#include "args.h"

#include "dbg.h"

void Args::error(const char* message) { DbgError(1, "%s", message ? message : ""); }
