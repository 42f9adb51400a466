#include "pl_msgbox.h"

#include <cstdio>
#include <string>

#include "pl_internal.h"
#include "pl_script.h"

using namespace plat_internal;

namespace {
PlatMessageBoxHook gHook = nullptr;
PlatReminderHook gReminderHook = nullptr;

// "&Don't" -> "Don't": the accelerator mark is the dialog's, not the text's.
std::string plain(const char* s) {
  std::string out;
  for (; s && *s; s++)
    if (*s != '&') out += *s;
  return out;
}
}  // namespace

int plat_message_box(const char* text, const char* caption, unsigned flags) {
  if (!text) text = "";
  if (!caption) caption = "Error";
  if (gHook) return gHook(text, caption, flags);
  bool yesno = (flags & 0xF) == PLAT_MB_YESNO;
  // The close answer: what Esc or the close box gives.
  const int closed = yesno ? PLAT_IDNO : PLAT_IDOK;
  if (plat_init() && plat_script_loaded()) {
    fprintf(stderr, "%s: %s\n", caption, text);
    BoxAnswer a;
    if (!script_take_answer(&a)) return closed;
    if (yesno) return a == ANSWER_YES ? PLAT_IDYES : PLAT_IDNO;
    return PLAT_IDOK;
  }
  if (!is_headless()) {
    static const char* const kOk[] = {"OK"};
    static const char* const kYesNo[] = {"Yes", "No"};
    int hit = sdl_message_box(text, caption, yesno ? kYesNo : kOk, yesno ? 2 : 1, yesno ? 1 : 0,
                              (flags & PLAT_MB_ICONERROR) != 0);
    if (hit >= 0) return yesno ? (hit == 0 ? PLAT_IDYES : PLAT_IDNO) : PLAT_IDOK;
  }
  fprintf(stderr, "%s: %s\n", caption, text);
  return closed;
}

PlatMessageBoxHook plat_set_message_box_hook(PlatMessageBoxHook hook) {
  PlatMessageBoxHook old = gHook;
  gHook = hook;
  return old;
}

bool plat_reminder_dialog(const char* caption, const char* text, const char* check_text, bool* ticked) {
  *ticked = false;
  if (gReminderHook) return gReminderHook(caption, text, check_text, ticked);
  if (!plat_init()) return true;
  if (plat_script_loaded()) {
    BoxAnswer a;
    *ticked = script_take_answer(&a) && a == ANSWER_CHECK;
    return true;
  }
  if (is_headless()) return true;  // nobody to ask: shown, not ticked
  // A box has no check box: the choice is a second button, and Esc is OK.
  std::string check = plain(check_text);
  const char* buttons[] = {"OK", check.c_str()};
  int hit = sdl_message_box(text, caption, buttons, 2, 0, false);
  *ticked = hit == 1;
  return true;
}

PlatReminderHook plat_set_reminder_hook(PlatReminderHook hook) {
  PlatReminderHook old = gReminderHook;
  gReminderHook = hook;
  return old;
}
