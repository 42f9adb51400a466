// The awards a flight earns, queued to be shown as certificates after it,
// and the crash remark a flight's logbook comment gets after a crash.
#pragma once

// Up to three pilot-log entry indices wait to be shown; a fourth is dropped.
constexpr int CERTIF_SHOWLIST = 3;
void certif_clear_showlist();
void certif_add_to_showlist(int index);
int certif_showlist_count();
// Entry i of the queue, -1 outside it.
int certif_showlist_entry(int i);
// The sound played with the next certificate (0 none).
extern int certif_sfx;

// Appends a random crash remark (string 603, "Oops." without it), joined
// by the format of string 605 item 4, to text, which holds at most max - 1
// characters and its terminator; when the remark does not fit, only the
// joining text itself is added. With width and height both non-zero the
// text must also fit that box in the logbook's font when wrapped (-1 each:
// the logbook's comment field, less the row icon's room); a short comment
// then tries new remarks, up to ten times.
void add_insult(char* text, int max, int width, int height);
