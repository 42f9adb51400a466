// Message boxes: a real box with the SDL back end, standard error headless.
#pragma once

enum : unsigned { PLAT_MB_OK = 0, PLAT_MB_YESNO = 4, PLAT_MB_ICONERROR = 0x10, PLAT_MB_SYSTEMMODAL = 0x1000 };
enum { PLAT_IDOK = 1, PLAT_IDYES = 6, PLAT_IDNO = 7 };

// A null caption is the system's default caption, "Error".
int plat_message_box(const char* text, const char* caption, unsigned flags);

// Tests see every box through the hook instead of the screen.
typedef int (*PlatMessageBoxHook)(const char* text, const char* caption, unsigned flags);
PlatMessageBoxHook plat_set_message_box_hook(PlatMessageBoxHook hook);

// A modal box with the texts and a "don't show again" choice; answers true
// when it was shown, and whether the choice was ticked.
bool plat_reminder_dialog(const char* caption, const char* text, const char* check_text, bool* ticked);
typedef bool (*PlatReminderHook)(const char* caption, const char* text, const char* check_text, bool* ticked);
PlatReminderHook plat_set_reminder_hook(PlatReminderHook hook);
