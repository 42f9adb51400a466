// Debug output on a monochrome 80 x 25 text screen of up to 12 pages, with
// optional split windows, scrolling or wrapping, a log file and an output
// routine. The adapter's text memory and controller registers are kept in
// memory here; nothing else reads them.
#pragma once
#include <cstdint>

// Cell i of a page lies at 2 * i: the character, then its attribute.
inline constexpr uint32_t MONO_BASE = 0xB0000, MONO_COLOUR_BASE = 0xB8000, MONO_PAGE_BYTES = 4096;
inline constexpr int MONO_PAGES = 12, MONO_COLS = 80, MONO_ROWS = 25;

// Scroll flags of a page.
inline constexpr uint8_t MONO_WRAP = 1, MONO_CLEAR_AHEAD = 2, MONO_MARKER = 4;

int mprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int mprint(const char* text);

int mono_init();
int mono_detect();
int mono_setmode(int mode);
void mono_set_flags(uint8_t flags, const char* marker);
void mono_setattr(uint8_t attr);
int mono_setxy(int col, int row);
int mono_getxy(int* col, int* row);
void mono_clear();
void mono_scroll(int rows);
int mget(int* ch, int col, int row);
int mput(int ch, int col, int row);
int mono_setpage(int page, int show);
int mono_getpage();
int mono_setfocus(int page);
int mono_getfocus();
int mono_flip(int page);
int mono_unflip();
int mono_split(int orientation, int position);
int mono_unsplit();
int mono_setwin(int window);
int mono_getwin();
void mono_cursor(int which, int first, int last);
void mono_scr_disable();
void mono_scr_enable();

// Log flags: 1 the default name, 2 empty the file first, 8 the stored name.
int mono_logon(const char* name, int flags, uint8_t window_mask);
void mono_logoff();
int mono_logdel(int which, int force);
int mono_dump(const char* name, int empty, int line_ends);

// Given every text printed, with its length.
typedef void (*MonoSpcFunc)(const char* text, int length);
extern MonoSpcFunc mono_spc_func;

// For the shell's debug log: prints one line of its text.
void mono_log_line(const char* text);

// The stand-in hardware (tests and viewers).
const uint8_t* mono_memory(uint32_t address);  // null outside the pages
uint8_t mono_crtc(int controller, int reg);    // 0 monochrome, 1 colour
uint8_t mono_mode_control();
// Back to the state at load (tests).
void mono_reset();
