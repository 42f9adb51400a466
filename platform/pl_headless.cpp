// The headless back end: scripted input, frames kept in memory.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pl_display.h"
#include "pl_internal.h"
#include "pl_keymap.h"
#include "pl_script.h"
#include "pl_png.h"

using namespace plat_internal;

namespace {

enum Kind { KEY, MOVE, BUTTON, ACTIVATE, CLOSE, CAPTURE, ANSWER };

struct Event {
  // Presented-frame count at which the event falls due; the loader starts it at -1, which then
  // marks a line without an event.
  int frame;
  Kind kind;
  int a = 0, b = 0, c = -1;  // key: scan, up, vk; move: x, y; button: bit, up
  std::string name;
};

std::vector<Event> gScript;
// Index of the next event to run; what lies before it is done, and the loader does not insert
// there.
size_t gNext = 0;
std::vector<Event> gAnswers;  // kept apart: boxes take them, frames don't run them
bool gLoaded = false;
bool gAlt = false;
// Set once the script has queued its own WM_CLOSE, so that it is not queued twice.
bool gClosedAtEnd = false;
constexpr int kIdleFrames = 3000;
// Set-1 codes with the extended forms (0x80 and above) the keyboard layer
// cooks.
constexpr int kLastScan = 0xDF;

int frames() { return plat_frames_presented(); }

// A whole number that fits 32 bits, refused otherwise rather than wrapped.
bool number(const char* s, int* out) {
  if (!s) return false;
  char* end;
  // strtoll reports overflow through errno but leaves it alone on success, so an old ERANGE must
  // be cleared first.
  errno = 0;
  // Base 0 lets scripts write hex: 0x1C gives 28, but 010 is octal and gives 8.
  long long v = strtoll(s, &end, 0);
  if (end == s || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int)v;
  return true;
}

// Splits the line at blanks up to a word that starts with #, then reads frame, event name and
// arguments. A blank line answers true and leaves ev->frame as it was; on false ev may be half
// filled.
bool parse_line(const std::string& line, Event* ev) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    if (i >= line.size() || line[i] == '#') break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') j++;
    w.push_back(line.substr(i, j - i));
    i = j;
  }
  if (w.empty()) return true;  // blank or comment: nothing, no error
  if (w.size() < 2 || !number(w[0].c_str(), &ev->frame) || ev->frame < 0) return false;
  const std::string& k = w[1];
  // A missing word gives null, which number() refuses, so "5 key" fails without a size check of
  // its own.
  auto arg = [&](size_t n) { return n < w.size() ? w[n].c_str() : nullptr; };
  if (k == "key" || k == "press") {
    ev->kind = KEY;
    if (!number(arg(2), &ev->a) || ev->a < 0 || ev->a > kLastScan) return false;
    if (k == "press") {
      ev->b = 2;  // down then up
      return w.size() == 3;
    }
    if (w.size() < 4 || (w[3] != "down" && w[3] != "up")) return false;
    ev->b = w[3] == "up";
    if (w.size() == 5 && !number(arg(4), &ev->c)) return false;
    return w.size() <= 5;
  }
  if (k == "move") {
    ev->kind = MOVE;
    return w.size() == 4 && number(arg(2), &ev->a) && number(arg(3), &ev->b);
  }
  if (k == "button") {
    ev->kind = BUTTON;
    if (w.size() != 4) return false;
    // Same bits as gHead.buttons; 0 stands for an unknown name and is refused below.
    ev->a = w[2] == "left" ? 1 : w[2] == "right" ? 2 : w[2] == "middle" ? 4 : 0;
    if (!ev->a || (w[3] != "down" && w[3] != "up")) return false;
    ev->b = w[3] == "up";
    return true;
  }
  if (k == "activate") {
    ev->kind = ACTIVATE;
    return w.size() == 3 && number(arg(2), &ev->a);
  }
  if (k == "close") {
    ev->kind = CLOSE;
    return w.size() == 2;
  }
  if (k == "answer") {
    ev->kind = ANSWER;
    if (w.size() != 3) return false;
    static const char* const kNames[] = {"ok", "yes", "no", "check"};
    for (int i = 0; i < 4; i++)
      if (w[2] == kNames[i]) ev->a = i;
    return w[2] == "ok" || w[2] == "yes" || w[2] == "no" || w[2] == "check";
  }
  if (k == "capture") {
    ev->kind = CAPTURE;
    if (w.size() != 3) return false;
    // A plain name: the capture folder decides where it goes.
    if (w[2].find('/') != std::string::npos || w[2].find("..") != std::string::npos) return false;
    ev->name = w[2];
    return true;
  }
  return false;
}

void key(int scan, bool up, int vk) {
  // Set before the message is built: Alt's own press carries the Alt bit and its release does not,
  // yet both go out as system keys through the scan test below.
  if (scan == 0x38) gAlt = !up;
  uint8_t v = vk >= 0 ? (uint8_t)vk : plat_vk_from_scan((uint8_t)scan);
  if (v == 0x2C && !up) gHead.clipboard = true;  // the system copies the screen
  uint32_t msg = gAlt || scan == 0x38 ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  // Scan 0x1E without Alt gives 0x001E0001 on press and 0xC01E0001 on release.
  queue_push(msg, v, plat_key_data((uint8_t)scan, up, false, gAlt));
}

// Turns our mask (1, 2, 4) into the mouse messages' key flags, where middle is 0x10: left and
// middle held, 5, gives 0x11.
uintptr_t mk_buttons() {
  return (uintptr_t)((gHead.buttons & 1 ? 0x1 : 0) | (gHead.buttons & 2 ? 0x2 : 0) | (gHead.buttons & 4 ? 0x10 : 0));
}

void run(const Event& e) {
  switch (e.kind) {
    case KEY:
      if (e.b == 2) {
        key(e.a, false, e.c);
        key(e.a, true, e.c);
      } else {
        key(e.a, e.b != 0, e.c);
      }
      break;
    case MOVE:
      // Kept because button events have no position of their own and use this one.
      gHead.cx = e.a;
      gHead.cy = e.b;
      if (!is_headless()) sdl_warp(e.a, e.b);  // the real pointer follows
      queue_push(WM_SETCURSOR, kMainWnd, plat_make_lparam(HTCLIENT, WM_MOUSEMOVE));
      queue_push(WM_MOUSEMOVE, mk_buttons(), plat_make_lparam(e.a, e.b));
      break;
    case BUTTON: {
      uint32_t down = e.a == 1 ? WM_LBUTTONDOWN : e.a == 2 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
      if (e.b)
        gHead.buttons &= ~e.a;
      else
        gHead.buttons |= e.a;
      // Each up message is numbered one above its down message (0x0201, 0x0202). The mask has
      // already changed, so a press reports its own button and a release does not.
      queue_push(e.b ? down + 1 : down, mk_buttons(), plat_make_lparam(gHead.cx, gHead.cy));
      break;
    }
    case ACTIVATE:
      gHead.active = e.a != 0;
      if (gHead.active) gWin.minimized = false;
      queue_push(WM_ACTIVATEAPP, gHead.active ? 1 : 0, 0);
      break;
    case CLOSE:
      queue_push(WM_CLOSE, 0, 0);
      break;
    // The loader puts answers in gAnswers, so none reaches this switch.
    case ANSWER:
      break;
    case CAPTURE: {
      char path[1024];
      plat_capture_path((e.name + ".png").c_str(), path, sizeof path);
      std::string why;
      if (!plat_capture_png(path, &why)) fprintf(stderr, "velivar: cannot capture %s: %s\n", path, why.c_str());
      break;
    }
  }
}

}  // namespace

bool plat_script_load_text(const char* text) {
  return plat_script_load_text(text ? text : "", text ? strlen(text) : 0);
}

// Adds to the events already held rather than replacing them. It stops at the first bad line, and
// events from the lines before it stay queued.
bool plat_script_load_text(const char* text, size_t length) {
  gLoaded = true;  // even a script of no events is a scripted run
  const char* p = text;
  const char* const stop = text + length;
  int lineno = 0;
  while (p < stop) {
    const char* e = static_cast<const char*>(memchr(p, '\n', (size_t)(stop - p)));
    std::string line(p, e ? e : stop);
    p = e ? e + 1 : stop;
    lineno++;
    // A NUL is no text: the line is bad, not the script's end.
    if (line.find('\0') != std::string::npos) {
      fprintf(stderr, "velivar: input script line %d not understood: it holds a NUL byte\n", lineno);
      return false;
    }
    Event ev{};
    ev.frame = -1;
    if (!parse_line(line, &ev)) {
      fprintf(stderr, "velivar: input script line %d not understood: %s\n", lineno, line.c_str());
      return false;
    }
    if (ev.frame < 0) continue;
    if (ev.kind == ANSWER) {
      gAnswers.push_back(ev);
      continue;
    }
    // Keep the script in frame order; equal frames keep their line order.
    size_t at = gScript.size();
    while (at > gNext && gScript[at - 1].frame > ev.frame) at--;
    // With frames 5 and 9 pending, a new 5 goes between them. The search stops at gNext, so an
    // event due before ones already run still gets its turn.
    gScript.insert(gScript.begin() + (long)at, ev);
  }
  return true;
}

bool plat_script_load_file(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "velivar: cannot read input script %s: %s\n", path, strerror(errno));
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool failed = ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  fclose(f);
  if (failed) {
    fprintf(stderr, "velivar: cannot read input script %s: %s\n", path, strerror(error));
    return false;
  }
  return plat_script_load_text(text.data(), text.size());
}

void plat_script_clear() {
  gScript.clear();
  gAnswers.clear();
  gLoaded = false;
  gNext = 0;
  gAlt = false;
  gClosedAtEnd = false;
}

int plat_script_pending() { return (int)(gScript.size() - gNext); }

bool plat_script_loaded() { return gLoaded; }

namespace plat_internal {

// Answers are searched in the order they were loaded, not by frame, and each is used once; *answer
// is untouched on false.
bool script_take_answer(BoxAnswer* answer) {
  for (auto it = gAnswers.begin(); it != gAnswers.end(); ++it)
    if (it->frame <= frames()) {
      *answer = (BoxAnswer)it->a;
      gAnswers.erase(it);
      return true;
    }
  return false;
}

void script_release(bool waiting) {
  int now = frames();
  // Nobody can close a headless window by hand: it closes itself a while
  // after the script's last event.
  int last = gScript.empty() ? 0 : gScript.back().frame;
  // With the last event at frame 100, the close is queued at the first call past frame 3100.
  if (is_headless() && !waiting && gNext == gScript.size() && now > last + kIdleFrames && !gClosedAtEnd &&
      gWin.exists) {
    gClosedAtEnd = true;
    queue_push(WM_CLOSE, 0, 0);
  }
  // Only the local now jumps ahead, not the frame count: at frame 40 with the next event at 90,
  // all pending events up to 90 run in this call.
  if (waiting && gNext < gScript.size() && gScript[gNext].frame > now) now = gScript[gNext].frame;
  bool any = false;
  while (gNext < gScript.size() && gScript[gNext].frame <= now) {
    run(gScript[gNext++]);
    any = true;
  }
  if (waiting && !any) {
    // Nothing will ever come: end the program rather than wait forever.
    if (!gClosedAtEnd && gWin.exists) {
      gClosedAtEnd = true;
      queue_push(WM_CLOSE, 0, 0);
    } else {
      // The close was already queued and the program still waits, or there is no window to close.
      plat_post_quit(0);
    }
  }
}

}  // namespace plat_internal
