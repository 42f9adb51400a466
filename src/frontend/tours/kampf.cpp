#include "kampf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "datapath.h"
#include "event.h"
#include "fbobuild.h"
#include "fbomain.h"
#include "fbopipe.h"
#include "panel.h"
#include "pelorglob.h"
#include "pelorhooks.h"
#include "qzbytes.h"

const Ref kampf_fbo_strings[11] = {
    MKREF(KAMPF_STRINGS, 1),  MKREF(KAMPF_STRINGS, 2),  MKREF(KAMPF_STRINGS, 3),  MKREF(KAMPF_STRINGS, 4),
    MKREF(KAMPF_STRINGS, 18), MKREF(KAMPF_STRINGS, 19), MKREF(KAMPF_STRINGS, 20), MKREF(KAMPF_STRINGS, 20),
    MKREF(KAMPF_STRINGS, 20), MKREF(KAMPF_STRINGS, 20), MKREF(KAMPF_STRINGS, 20)};

int kampf_file = -1;
uint8_t kampf_playback_flag = 1;
GameTime kampf_start = 0;
uint8_t kampf_show_string = 0;
Ref kampf_string = 0;
uint8_t kampf_waiting = 0;
KampfRecord kampf_next{};

namespace {

constexpr uint16_t kEsc = 0x11B, kAltX = 0x558, kAltx = 0x578;

void put_angle(uint8_t* p, fixang a) { PutLE16(p, a); }

// Ticks as game time, and game time as whole ticks.
GameTime game_time(uint32_t ticks) { return game_time_of_ticks(ticks); }
uint32_t ticks_of(uint64_t t) { return uint32_t(t * SYS_TIMER_RATE / 65536); }

// A place outside the clubhouse's cells, floor to ceiling (a damaged
// tour), is taken to the nearest point inside: the renderer's sums hold
// near the building only, and from far enough off they wrap and draw
// outside the view.
void place_viewer(const KampfRecord& r) {
  const fix edge = fix_from_int(PIPE_GRID);
  viewer_position = {std::clamp(r.position.x, fix(0), edge), std::clamp(r.position.y, fix(0), edge),
                     std::clamp(r.position.z, fix(0), fix(FIX_UNIT))};
  viewer_orientation = r.orientation;
}

KampfRecord here(uint8_t kind, uint32_t time) {
  return KampfRecord{kind, time, viewer_position, viewer_orientation};
}

void ui_on(bool on) {
  if (on)
    fbo_loopmode->flags |= LOOPMODE_UI;
  else
    fbo_loopmode->flags &= uint8_t(~LOOPMODE_UI);
}

// The end of the tour's file: the logbook check the tour stood in for.
void tour_ended() {
  pelor_hooks.create_initial_logfile();
  flugenkampf_stop();
}

}  // namespace

void kampf_record_pack(const KampfRecord& r, uint8_t* out) {
  out[0] = r.kind;
  PutLE32(out + 1, r.time);
  PutLE32(out + 5, uint32_t(r.position.x));
  PutLE32(out + 9, uint32_t(r.position.y));
  PutLE32(out + 13, uint32_t(r.position.z));
  put_angle(out + 17, r.orientation.rot_x);
  put_angle(out + 19, r.orientation.rot_y);
  put_angle(out + 21, r.orientation.rot_z);
}

KampfRecord kampf_record_unpack(const uint8_t* in) {
  KampfRecord r;
  r.kind = in[0];
  r.time = GetLE32(in + 1);
  r.position = {GetLE32s(in + 5), GetLE32s(in + 9), GetLE32s(in + 13)};
  r.orientation = {fixang(GetLE16(in + 17)), fixang(GetLE16(in + 19)), fixang(GetLE16(in + 21))};
  return r;
}

bool kampf_record_write(int fd, const KampfRecord& r) {
  uint8_t b[KAMPF_RECORD_BYTES];
  kampf_record_pack(r, b);
  size_t done = 0;
  while (done < sizeof b) {
    const ssize_t n = ::write(fd, b + done, sizeof b - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool kampf_record_read(int fd, KampfRecord* r) {
  uint8_t b[KAMPF_RECORD_BYTES];
  size_t done = 0;
  while (done < sizeof b) {
    const ssize_t n = ::read(fd, b + done, sizeof b - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  *r = kampf_record_unpack(b);
  return true;
}

void kampf_file_name(int location, char* out, size_t size) { std::snprintf(out, size, "fborec%02d.raw", location); }

void flugenkampf_start() { kampf_secret_start(1); }

void kampf_secret_start(int playback) {
  const int location = fbo_loopmode_record.location;
  char name[32];
  kampf_file_name(location, name, sizeof name);
  kampf_playback_flag = playback ? 1 : 0;
  kampf_file = playback ? DatapathOpen(&pelorDatapath, name, O_RDONLY)
                        : DatapathOpen(&pelorDatapath, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  kampf_start = sys_timer_seconds();
  uiFlushEvents();
  if (kampf_file < 0) {
    kampf_file = -1;
    return;
  }
  if (kampf_playback_flag) {
    ui_on(false);
    if (!kampf_record_read(kampf_file, &kampf_next)) {
      // A file without a whole record: a tour that is over at once.
      tour_ended();
      return;
    }
    const uint8_t kind = kampf_next.kind;
    place_viewer(kampf_next);
    if (kind == KAMPF_STRING) kampf_next_string();
    if (kind == KAMPF_WAIT) kampf_wait();
  } else {
    kampf_punch_record(KAMPF_POSITION);
  }
  const unsigned l = location >= 0 && location < 11 ? unsigned(location) : 0;
  kampf_string = kampf_fbo_strings[l];
  kampf_waiting = 1;
  kampf_show_string = 1;
}

void flugenkampf_stop() {
  if (kampf_file >= 0) ::close(kampf_file);
  kampf_file = -1;
  kampf_waiting = 0;
  kampf_show_string = 0;
  ui_on(true);
}

bool flugenkampf() { return kampf_file >= 0; }

bool kampf_recording() { return flugenkampf() && !kampf_playback_flag; }

Ref flugenstring() {
  if (!flugenkampf() || !kampf_show_string) return 0;
  // A tour of more lines than the resource has items shows nothing, also
  // once the count has run past item 0xFFFF into the next resource's.
  if (REFID(kampf_string) != KAMPF_STRINGS || int(REFINDEX(kampf_string)) >= RefItemCount(KAMPF_STRINGS)) return 0;
  return kampf_string;
}

bool kampf_is_waiting() { return flugenkampf() && kampf_waiting; }

void flugenkampf_next() {
  const bool pressed = uiCheckInputWith(kampf_keyfunc);
  // Esc may have stopped it, or Alt+x ended the front end.
  if (!flugenkampf()) return;
  if (kampf_waiting) {
    if (pressed && kampf_playback_flag) kampf_resume();
  } else if (kampf_playback_flag) {
    kampf_playback();
  } else {
    kampf_punch_record(KAMPF_POSITION);
  }
}

void kampf_playback() {
  while (flugenkampf() && uint64_t(sys_timer_seconds() - kampf_start) > uint64_t(game_time(kampf_next.time))) {
    const bool waits = kampf_next.kind == KAMPF_WAIT;
    kampf_do_next();
    if (waits) return;
    if (!kampf_record_read(kampf_file, &kampf_next)) {
      tour_ended();
      return;
    }
  }
}

void kampf_next_string() {
  kampf_string++;
  kampf_show_string = 1;
  if (kampf_recording()) kampf_punch_record(KAMPF_STRING);
}

void kampf_wait() {
  uiFlushEvents();
  kampf_string++;
  kampf_show_string = 1;
  if (kampf_recording()) kampf_punch_record(KAMPF_WAIT);
  kampf_start = sys_timer_seconds();
  kampf_next = here(KAMPF_POSITION, 0);
  kampf_waiting = 1;
}

void kampf_keyfunc(uint16_t cooked) {
  if (cooked == kEsc) {
    // Stopped early the tour still makes the logbook check it stands in
    // for: until the pilot's log exists the clubhouse's settings would go
    // nowhere.
    tour_ended();
  } else if (cooked == kAltX || cooked == kAltx) {
    fbo_quit_func(cooked, 0, nullptr);
  }
}

void kampf_resume() {
  kampf_show_string = 0;
  kampf_waiting = 0;
  kampf_start = sys_timer_seconds();
  place_viewer(kampf_next);
}

void kampf_do_next() {
  place_viewer(kampf_next);
  if (kampf_next.kind == KAMPF_STRING) kampf_next_string();
  else if (kampf_next.kind == KAMPF_WAIT) kampf_wait();
}

void kampf_punch_record(int kind) {
  if (kampf_file < 0) return;
  const uint32_t t = ticks_of(uint64_t(sys_timer_seconds() - kampf_start));
  kampf_next = here(uint8_t(kind), t);
  kampf_record_write(kampf_file, kampf_next);
}

bool flugenkampf_hkey(uint16_t, uint32_t, void* data) {
  const intptr_t v = reinterpret_cast<intptr_t>(data);
  if (v == KAMPF_HKEY_WAIT) {
    kampf_wait();
  } else if (v == KAMPF_HKEY_NEXT_STRING) {
    if (flugenkampf()) kampf_next_string();
  } else if (flugenkampf()) {
    flugenkampf_stop();
  } else {
    kampf_secret_start(int(v & 0xFF));
  }
  return true;
}
