/*
 * Opens the string file and turns references into texts, either as a pointer into the resource or
 * as a copy in the caller's buffer. Call init_strings first, as it also installs the hook through
 * which the library's printf finds texts. Pointer results are checked for a terminating zero
 * inside the item.
 */
#include "pelorstr.h"

#include <algorithm>
#include <cstring>

#include "dbg.h"
#include "qzsprintf.h"

int string_res_file = -1;

namespace {

const char empty_text[] = "";

// The item in memory when it is a text ending within itself; a damaged
// string file is never read past an item.
const char* text_item(Ref ref, const void* item) {
  if (!item || !memchr(item, 0, RefItemSize(ref))) return nullptr;
  return static_cast<const char*>(item);
}

const char* string_hook(int ref) { return text_item(Ref(ref), RefGetItem(Ref(ref))); }

}  // namespace

void init_strings() {
  string_res_file = ResOpenResFile("strings.res", ROM_READ);
  if (string_res_file < 0) {
    DbgError(1, "Could not open string file!");
    return;
  }
  qz_set_string_hook(string_hook);
}

void shutdown_strings() {
  // The number goes back to -1 after closing, so a second call does nothing.
  if (string_res_file < 0) return;
  ResCloseResFile(string_res_file);
  string_res_file = -1;
}

const char* get_string(Ref ref, char* buffer, int length) {
  const int count = RefItemCount(REFID(ref));
  if (count < 0 || int(REFINDEX(ref)) >= count) {
    if (!buffer) return empty_text;
    if (length > 0) buffer[0] = 0;
    return buffer;
  }
  // The item is not locked on this path, so the pointer should be used at once and not kept.
  if (!buffer) {
    const char* s = text_item(ref, RefGetItem(ref));
    return s ? s : empty_text;
  }
  const char* item = static_cast<const char*>(RefLockItem(ref));
  if (!item) return nullptr;
  if (length > 0) {
    // The copy stops at the zero, the item's end or length - 1, whichever comes first: HELLO with
    // length 4 becomes HEL.
    const size_t n = strnlen(item, std::min<size_t>(size_t(length) - 1, RefItemSize(ref)));
    memcpy(buffer, item, n);
    buffer[n] = 0;
  }
  ResUnlockData(REFID(ref));
  return buffer;
}

const char* get_temp_string(Ref ref) {
  const char* s = text_item(ref, RefGetItem(ref));
  return s ? s : empty_text;
}
