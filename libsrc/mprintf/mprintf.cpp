/*
 * Text enters through mprintf or mprint, and print_text hands it in turn to the log file, to
 * mono_spc_func and to the current page in gMem. The shared state S holds the page being written,
 * the page shown and a single cursor in page coordinates, while the public calls take positions
 * relative to the current window. The drawing code relies on the geometry that set_window_geometry
 * stores in the page. Calls that need a page go through ensure_init, which runs mono_init on first
 * use.
 */
#include "mprintf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qzsprintf.h"

MonoSpcFunc mono_spc_func = nullptr;

namespace {

constexpr uint8_t kNone = 0xFF;
constexpr int kRowBytes = MONO_COLS * 2;
const char kDefaultLog[] = "mprintf.log";
const char kDefaultMarker[] = "-----\n";

struct Page {
  uint8_t orient;    // 0 side by side, else one above the other
  uint8_t split;     // where window 2 begins
  uint8_t win;       // 1 or 2, kNone unsplit
  uint8_t w, h, x, y;
  uint32_t win_addr;
  uint8_t cur1x, cur1y, cur2x, cur2y;
  uint8_t prev_win;
  uint32_t addr;
  uint8_t flags;
  const char* marker;
};

uint8_t gMem[MONO_PAGES * MONO_PAGE_BYTES];
uint8_t gCrtc[2][16];
uint8_t gModePort;

struct State {
  bool inited, present, enabled;
  uint8_t cx, cy;  // page coordinates
  // page starts at 1 so that mono_setpage(0, 1) in mono_init is not refused as a change to the
  // current page.
  uint8_t page = 1, shown = 0, flipped = kNone;
  uint16_t set_up;
  uint8_t attr = 7;
  uint8_t ctl;  // controller in use
  int log = -1;
  uint8_t log_mask;
  char log_name[259] = "mprintf.log";
  Page pages[MONO_PAGES];
} S;

uint8_t* mem(uint32_t address) { return gMem + (address - MONO_BASE); }
Page& cur() { return S.pages[S.page]; }

void ensure_init() {
  if (!S.inited) mono_init();
}

void crtc_write(int ctl, int reg, uint8_t v) { gCrtc[ctl][reg] = v; }

// Must run after every change of win, split or orient. A side by side split at 30 gives window 2 a
// width of 50, x = 30 and a win_addr 60 bytes past the page start.
void set_window_geometry(Page& p) {
  if (p.win == kNone) {
    p.w = MONO_COLS, p.h = MONO_ROWS, p.x = 0, p.y = 0;
  } else if (p.orient == 0) {
    p.w = p.win == 1 ? p.split : MONO_COLS - p.split;
    p.h = MONO_ROWS;
    p.x = p.win == 1 ? 0 : p.split;
    p.y = 0;
  } else {
    p.w = MONO_COLS;
    p.h = p.win == 1 ? p.split : MONO_ROWS - p.split;
    p.x = 0;
    p.y = p.win == 1 ? 0 : p.split;
  }
  p.win_addr = p.addr + p.y * kRowBytes + p.x * 2;
}

void setup_page(int n) {
  if (S.set_up & (1u << n)) return;
  S.set_up |= (uint16_t)(1u << n);
  Page& p = S.pages[n];
  p.orient = 0;
  p.split = kNone;
  p.win = kNone;
  p.cur1x = p.cur1y = p.cur2x = p.cur2y = kNone;
  p.prev_win = 0;
  p.addr = MONO_BASE + MONO_PAGE_BYTES * (uint32_t)n;
  p.flags = 0;
  p.marker = kDefaultMarker;
  set_window_geometry(p);
}

// One window row, characters 0 with the attribute.
void clear_row(const Page& p, int r) {
  uint8_t* q = mem(p.win_addr + r * kRowBytes);
  for (int c = 0; c < p.w; c++) q[2 * c] = 0, q[2 * c + 1] = S.attr;
}

void put_cell(const Page& p, int c, int r, uint8_t ch) {
  uint8_t* q = mem(p.win_addr + r * kRowBytes + c * 2);
  q[0] = ch;
  q[1] = S.attr;
}

void set_cursor_raw(int c, int r) {
  const Page& p = cur();
  S.cx = (uint8_t)(p.x + c);
  S.cy = (uint8_t)(p.y + r);
}

// Moves the caller's c and r down k rows, to column 0. At the bottom the position first goes into
// S, because mono_scroll reads the row there and, when wrapping, stores a new one. In a 25-row
// window with k = 1, row 24 stays 24 when scrolling and becomes 0 when wrapping.
void line_advance(int k, int& c, int& r) {
  Page& p = cur();
  if (r < p.h - k) {
    r += k;
  } else {
    set_cursor_raw(c, r);
    mono_scroll(k);
    c = S.cx - p.x;
    r = S.cy - p.y;
  }
  c = 0;
  if (p.flags & MONO_CLEAR_AHEAD) clear_row(p, r);
  if ((p.flags & MONO_MARKER) && p.marker) {
    // The marker goes on the row below the new one, or on row 0 when that is the last. Its
    // trailing newline is not drawn but has the row cleared first.
    int mr = (r + 1) % p.h;
    size_t n = strlen(p.marker);
    if (n && p.marker[n - 1] == '\n') {
      clear_row(p, mr);
      n--;
    }
    for (size_t i = 0; i < n && (int)i < p.w; i++) put_cell(p, (int)i, mr, (uint8_t)p.marker[i]);
  }
}

void to_screen(const char* text, int n) {
  Page& p = cur();
  int c = S.cx - p.x, r = S.cy - p.y;
  for (int i = 0; i < n; i++) {
    uint8_t b = (uint8_t)text[i];
    switch (b) {
      case 8:
        if (c > 0)
          c--;
        else if (r > 0)
          r--;
        break;
      case 10:
        line_advance(1, c, r);
        break;
      case 12:
        mono_clear();
        c = r = 0;
        break;
      case 13:
        c = 0;
        break;
      default:
        put_cell(p, c, r, b);
        // Filling the last column advances at once, so 80 characters and a newline in a full-width
        // window move down two rows.
        if (c == p.w - 1)
          line_advance(1, c, r);
        else
          c++;
    }
  }
  mono_setxy(c, r);
}

int print_text(const char* text, int n) {
  if (S.log >= 0) {
    Page& p = cur();
    // The mask counts only while the page is split and no routine is set: 1 lets window 1 through,
    // 2 window 2, and 0 both.
    bool take = mono_spc_func || !S.present || S.log_mask == 0 || p.win == kNone ||
                (S.log_mask & (p.win == 1 ? 1 : 2));
    if (take && write(S.log, text, (size_t)n) < 0) { /* a lost log line is not worth a stop */
    }
  }
  if (mono_spc_func) mono_spc_func(text, n);
  if (S.enabled && S.present) to_screen(text, n);
  return n;
}

bool would_take() { return (S.enabled && S.present) || S.log >= 0 || mono_spc_func; }

int open_out(const char* name, bool empty) {
  return open(name, O_WRONLY | O_CREAT | (empty ? O_TRUNC : O_APPEND), 0644);
}

}  // namespace

int mprintf(const char* fmt, ...) {
  ensure_init();
  if (!would_take()) return -1;
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = qz_vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return -1;
  return print_text(buf, n);
}

int mprint(const char* text) {
  ensure_init();
  if (!would_take()) return -1;
  if (!text) text = "";
  return print_text(text, (int)strlen(text));
}

void mono_log_line(const char* text) { mprint(text); }

int mono_init() {
  // inited must be set before mono_setpage, which calls ensure_init and would otherwise come back
  // here without end.
  S.inited = S.present = S.enabled = true;
  S.cx = S.cy = 0;
  mono_setpage(0, 1);
  return 1;
}

int mono_detect() {
  S.present = true;
  return 1;
}

int mono_setmode(int mode) {
  ensure_init();
  if (S.present) S.enabled = mode == 2 ? !S.enabled : mode != 0;
  return S.enabled;
}

void mono_set_flags(uint8_t flags, const char* marker) {
  ensure_init();
  cur().flags = flags;
  // Only the pointer is kept, so the text must outlive its use as a marker; null leaves the
  // earlier one in place.
  if ((flags & MONO_MARKER) && marker) cur().marker = marker;
}

void mono_setattr(uint8_t attr) { S.attr = attr; }

int mono_setxy(int col, int row) {
  ensure_init();
  if (!S.enabled) return 0;
  const Page& p = cur();
  if (col < 0 || col >= p.w || row < 0 || row >= p.h) return 0;
  set_cursor_raw(col, row);
  if (S.page == S.shown) {
    // The cell number within the page, high byte in register 14: row 4, column 10 is 330, stored
    // as 1 and 74.
    unsigned at = S.cy * MONO_COLS + S.cx;
    crtc_write(S.ctl, 14, (uint8_t)(at >> 8));
    crtc_write(S.ctl, 15, (uint8_t)at);
  }
  return 1;
}

int mono_getxy(int* col, int* row) {
  ensure_init();
  const Page& p = cur();
  int c = S.cx - p.x, r = S.cy - p.y;
  if (col) *col = c;
  if (row) *row = r;
  return c >= 0 && c < p.w && r >= 0 && r < p.h;
}

void mono_clear() {
  ensure_init();
  if (!S.enabled) return;
  const Page& p = cur();
  for (int r = 0; r < p.h; r++) clear_row(p, r);
  mono_setxy(0, 0);
}

// Without MONO_WRAP the text moves up and the cursor stays. With it the text stays in place and
// the cursor goes to column 0 of row (r + k) modulo the window height.
void mono_scroll(int k) {
  ensure_init();
  if (!S.enabled || k < 0) return;
  Page& p = cur();
  int h = p.h;
  uint8_t f = p.flags;
  bool wrap = f & MONO_WRAP;
  if (k >= h && !(wrap && !(f & MONO_CLEAR_AHEAD))) {
    for (int r = 0; r < h; r++) clear_row(p, r);
  }
  if (!wrap) {
    if (k >= h) return;
    // Going top down reads each row before it is overwritten: with h = 25 and k = 3, row 0 takes
    // row 3, and rows 22 to 24 are cleared afterwards.
    for (int r = 0; r + k < h; r++)
      memmove(mem(p.win_addr + r * kRowBytes), mem(p.win_addr + (r + k) * kRowBytes), p.w * 2);
    for (int r = h - k; r < h; r++) clear_row(p, r);
    return;
  }
  if (k > h) k = h;  // more than a window's worth lands where a whole one does
  int r = S.cy - p.y;
  if (r < h - 1) {
    if (f & MONO_CLEAR_AHEAD)
      for (int i = r; i <= h - 2; i++) clear_row(p, i);
    // k becomes what is left after reaching the bottom row: from row 20 of 25, 3 leaves -1 and
    // gives row 23, while 6 leaves 2 and gives row 1.
    k -= h - r - 1;
  }
  int row;
  if (k <= 0) {
    row = k + h - 1;
  } else {
    if (f & MONO_CLEAR_AHEAD)
      for (int i = 0; i < k; i++) clear_row(p, i);
    row = k - 1;
  }
  set_cursor_raw(0, row);
}

// A col or row of -1 means the cursor's own. Characters come back as 0 to 255, which leaves -1
// free for failure.
int mget(int* ch, int col, int row) {
  ensure_init();
  if (!S.enabled) return -1;
  const Page& p = cur();
  if (col == -1) col = S.cx - p.x;
  if (row == -1) row = S.cy - p.y;
  if (col < 0 || col >= p.w || row < 0 || row >= p.h) return -1;
  int c = *mem(p.win_addr + row * kRowBytes + col * 2);
  if (ch) *ch = c;
  return c;
}

int mput(int ch, int col, int row) {
  ensure_init();
  if (!S.enabled) return -1;
  const Page& p = cur();
  if (col == -1) col = S.cx - p.x;
  if (row == -1) row = S.cy - p.y;
  if (col < 0 || col >= p.w || row < 0 || row >= p.h) return -1;
  put_cell(p, col, row, (uint8_t)ch);
  return (uint8_t)ch;
}

// Choosing the current page answers 0 and does not change the page shown either. The cursor is not
// kept per page: it goes to the top left of the page's current window.
int mono_setpage(int page, int show) {
  ensure_init();
  if (page < 0 || page >= MONO_PAGES || !S.enabled) return 0;
  if (page == S.page) return 0;
  setup_page(page);
  S.page = (uint8_t)page;
  // Done before mono_setxy, which writes the cursor registers only for the shown page and on the
  // controller chosen here.
  if (show) mono_setfocus(page);
  set_cursor_raw(0, 0);
  mono_setxy(0, 0);
  return 1;
}

int mono_getpage() { return S.page; }

int mono_setfocus(int page) {
  ensure_init();
  if (page < 0 || page >= MONO_PAGES || !S.enabled || page == S.shown) return 0;
  S.shown = (uint8_t)page;
  uint32_t addr = MONO_BASE + MONO_PAGE_BYTES * (uint32_t)page;
  uint32_t start;
  if (page < 8) {
    S.ctl = 0;
    start = addr - MONO_BASE;
  } else {
    S.ctl = 1;
    // Page 8 starts exactly at MONO_COLOUR_BASE. Page 9 gives 4096 / 2 = 2048, so registers 12 and
    // 13 get 8 and 0.
    start = (addr - MONO_COLOUR_BASE) / 2;
  }
  crtc_write(S.ctl, 12, (uint8_t)(start >> 8));
  crtc_write(S.ctl, 13, (uint8_t)start);
  return 1;
}

int mono_getfocus() { return S.shown; }

int mono_flip(int page) {
  ensure_init();
  uint8_t from = S.page;
  if (!mono_setpage(page, 1)) return 0;
  S.flipped = from;
  return 1;
}

int mono_unflip() {
  ensure_init();
  if (S.flipped == kNone) return 0;
  int back = S.flipped;
  // Dropped before the switch, so the remembered page is used up even if mono_setpage refuses it.
  S.flipped = kNone;
  return mono_setpage(back, 1);
}

int mono_setwin(int window) {
  ensure_init();
  Page& p = cur();
  // Window 0 has no area of its own; it is refused like any other number.
  if (!S.enabled || p.win == kNone || window < 1 || window > 3) return 0;
  if (window == p.win) return 1;
  if (window == 3) window = p.win == 1 ? 2 : 1;
  int c = S.cx - p.x, r = S.cy - p.y;
  if (p.win == 1)
    p.cur1x = (uint8_t)c, p.cur1y = (uint8_t)r;
  else
    p.cur2x = (uint8_t)c, p.cur2y = (uint8_t)r;
  p.prev_win = p.win;
  p.win = (uint8_t)window;
  set_window_geometry(p);
  mono_setxy(0, 0);
  return 1;
}

int mono_getwin() {
  ensure_init();
  return cur().win;
}

// Orientation 2 repeats the page's last split and returns to the window that was current at
// mono_unsplit. On a page never split, split is still 255, so the limit test refuses it.
int mono_split(int orientation, int position) {
  ensure_init();
  Page& p = cur();
  if (!S.enabled || p.win != kNone) return -1;
  int into = 1;
  if (orientation == 2) {
    orientation = p.orient;
    position = p.split;
    into = p.prev_win == 2 ? 2 : 1;
  }
  // A window needs at least one row and one column on each side.
  int limit = orientation == 0 ? MONO_COLS : MONO_ROWS;
  if (position <= 0 || position >= limit) return -1;
  if (p.cur1x == kNone) p.cur1x = p.cur1y = p.cur2x = p.cur2y = 0;
  p.orient = (uint8_t)orientation;
  p.split = (uint8_t)position;
  p.win = (uint8_t)into;
  set_window_geometry(p);
  mono_setxy(0, 0);
  return 2;
}

// orient and split are kept for a later repeat. The cursor is in page coordinates, so it keeps its
// place on the page.
int mono_unsplit() {
  ensure_init();
  Page& p = cur();
  if (!S.enabled || p.win == kNone) return 0;
  p.prev_win = p.win;
  p.win = kNone;
  set_window_geometry(p);
  return 1;
}

void mono_cursor(int which, int first, int last) {
  int ctl = which ? S.ctl : 0;
  crtc_write(ctl, 10, (uint8_t)(first < last ? first : last));
  crtc_write(ctl, 11, (uint8_t)(first < last ? last : first));
}

void mono_scr_disable() { gModePort &= (uint8_t)~8u; }
void mono_scr_enable() { gModePort |= 8u; }

// Flag 8 outranks flag 1 and ignores name. A new name is stored before the open and stays stored
// even if that fails; using the default file leaves the stored name alone.
int mono_logon(const char* name, int flags, uint8_t window_mask) {
  if (S.log >= 0) return -1;
  const char* file;
  if (flags & 8) {
    file = S.log_name;
  } else if (!name || (flags & 1)) {
    file = kDefaultLog;
  } else {
    if (strlen(name) >= sizeof S.log_name) return -1;  // never a cut-down name
    strcpy(S.log_name, name);
    file = S.log_name;
  }
  S.log = open_out(file, flags & 2);
  if (S.log >= 0) S.log_mask = window_mask;
  return S.log;
}

void mono_logoff() {
  if (S.log >= 0) close(S.log);
  S.log = -1;
}

// Answers as unlink does, 0 for success and -1 for failure; an open log without force also answers
// 0 and is left alone.
int mono_logdel(int which, int force) {
  if (S.log >= 0) {
    if (!force) return 0;
    mono_logoff();
  }
  return unlink(which ? S.log_name : kDefaultLog);
}

// Writes the whole page whatever the window, characters without attributes: 2000 bytes, or 2050
// with line ends, which just fills buf. A short write counts as failure.
int mono_dump(const char* name, int empty, int line_ends) {
  ensure_init();
  if (!S.enabled) return 0;
  int fd = open_out(name ? name : "mono.dmp", empty);
  if (fd < 0) return 0;
  char buf[MONO_ROWS * (MONO_COLS + 2)];
  size_t n = 0;
  const uint8_t* page = mem(cur().addr);
  for (int r = 0; r < MONO_ROWS; r++) {
    for (int c = 0; c < MONO_COLS; c++) buf[n++] = (char)page[r * kRowBytes + 2 * c];
    if (line_ends) buf[n++] = '\r', buf[n++] = '\n';
  }
  bool ok = write(fd, buf, n) == (ssize_t)n;
  close(fd);
  return ok ? 1 : 0;
}

const uint8_t* mono_memory(uint32_t address) {
  if (address < MONO_BASE || address >= MONO_BASE + sizeof gMem) return nullptr;
  return mem(address);
}

uint8_t mono_crtc(int controller, int reg) { return gCrtc[controller ? 1 : 0][reg & 15]; }
uint8_t mono_mode_control() { return gModePort; }

void mono_reset() {
  // Comes before S is replaced, since that sets log to -1 and the open descriptor would be lost.
  mono_logoff();
  S = State{};
  memset(gMem, 0, sizeof gMem);
  memset(gCrtc, 0, sizeof gCrtc);
  gModePort = 0;
  mono_spc_func = nullptr;
}
