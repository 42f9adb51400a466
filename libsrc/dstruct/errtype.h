// Result codes shared by the base libraries and the UI toolkit.
#pragma once

enum {
  ERR_NONE = 0,
  ERR_NOTHING_TO_POP = 2,
  ERR_BADARG = 4,
  ERR_NOTSTARTED = 5,  // also: a null argument
  ERR_NOTFOUND = 6,    // also: refused
  ERR_NOMEM = 7,
  ERR_FILE = 8,
};
