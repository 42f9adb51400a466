/*
 * Draws the replay display and turns its keys into calls on the flight deck. The key functions
 * change the mode, the lamp states, the speed and the pause flag; draw_vcr compares the lamps with
 * those last drawn and raises draw_level when they differ, so the artwork can rest while only the
 * counter moves. The play lamp doubles as the record of running or paused. init_vcr has to run
 * before the first draw, because it builds the colour table used by the artwork and the counter.
 */
#include "vcr.h"

#include <cstdio>
#include <cstring>

#include "audio.h"
#include "dbg.h"
#include "font.h"
#include "grio.h"
#include "models.h"
#include "onscreen.h"
#include "pelorglob.h"
#include "pelortext.h"
#include "pilotlog.h"
#include "prefs.h"
#include "recording.h"
#include "res.h"
#include "tapeloop.h"

signed char vcr_mode = 2;
// The play row hides the record lamp and leaves the play lamp unlit, which is the state
// play_startstop needs to start a replay rather than pause it.
const signed char orig_vcr_bstate[2][VCR_LAMPS] = {{1, 2, 2, 2, 1, 1}, {2, 1, 1, 1, 1, 1}};
signed char vcr_bstate[VCR_LAMPS] = {2, 2, 2, 2, 2, 2};
signed char old_bstate[VCR_LAMPS] = {-1, -1, -1, -1, -1, -1};
const short vcr_x[2] = {3, 27};
const short vcr_y[3] = {13, 24, 35};
Fixpoint vcr_speed = Fixpoint::from_int(1);
const unsigned short vcr_bases[4] = {7547, 7548, 7549, 7550};
const unsigned short led_fonts[4] = {924, 925, 926, 932};
const VcrPoint vcr_counter_ul[4] = {{4, 4}, {4, 7}, {7, 7}, {10, 9}};
const VcrPoint vcr_counter_lr[4] = {{47, 11}, {48, 22}, {96, 27}, {154, 43}};
const short vcr_upper_y[4] = {154, 308, 370, 591};
uint8_t vcr_clut[256];
uint8_t draw_level = 0;
unsigned char last_end = 0;

namespace {

enum : signed char { LIT = 0, UNLIT = 1, HIDDEN = 2 };
enum { LAMP_RECORD = 0, LAMP_PLAY = 1, LAMP_BACK = 2, LAMP_FORWARD = 3, LAMP_REWIND = 4, LAMP_EJECT = 5 };
constexpr int MODE_RECORD = 0, MODE_PLAY = 1, MODE_OFF = 2;
constexpr int ITEM_CRASH = 13;
// The display's top in 320x200 coordinates: over the panel, or over the
// upper half in the half-screen view.
constexpr int DISPLAY_Y = 154, HALF_SCREEN_Y = 54;
constexpr int HALF_SCREEN_VIEW = 3;
constexpr Ref TEXT_END_OF_TAPE = 0x022C0022, TEXT_PAUSED = 0x022C0023, TEXT_CRASHED = 0x02330003;
// 4.0 in 16.16 fixed point.
constexpr Fixpoint CRASHED_TEXT_TIME = Fixpoint::from_raw(0x40000);
constexpr Fixpoint FASTEST = Fixpoint::from_int(64);

// The locked background item and its reference (0 none).
uint8_t* vcr_fd = nullptr;
Ref vcr_ref = 0;
bool said_no_palette = false;

// A mode outside 0..3 falls back to 0, which keeps the four-entry tables from being read out of
// range.
int mode_index() { return cur_vid_mode >= 0 && cur_vid_mode < 4 ? cur_vid_mode : 0; }

bool crash_recorded() { return recording && recording->crashed(); }

void take_lamps() {
  for (int i = 0; i < VCR_LAMPS; i++) {
    // The table has rows for modes 0 and 1 only, so off is handled here and must not index it.
    vcr_bstate[i] = vcr_mode == MODE_OFF ? static_cast<signed char>(HIDDEN) : orig_vcr_bstate[vcr_mode][i];
    old_bstate[i] = -1;
  }
}

// Unlocks only what is held, so a second call does nothing.
void release_background() {
  if (vcr_fd) ResUnlockData(REFID(vcr_ref));
  vcr_fd = nullptr;
  vcr_ref = 0;
}

void draw_frame(uint8_t* item, size_t size, int x, int y) {
  GrioFrame f;
  if (item && grio_read_frame(item, size, &f)) show_bitmap_through(&f.bm, x, y, vcr_clut);
}

void draw_item(Ref ref, int x, int y) {
  // Loaded first: the item's size is known only once it is in memory.
  uint8_t* item = static_cast<uint8_t*>(RefGetItem(ref));
  draw_frame(item, RefItemSize(ref), x, y);
}

// Keeps one background locked between frames and changes it when the artwork's reference changes.
// If the lock fails, vcr_ref stays 0 and the next call tries again.
void draw_background(Id art, int y) {
  const Ref ref = MKREF(art, 0);
  if (vcr_ref != ref) {
    release_background();
    vcr_fd = static_cast<uint8_t*>(RefLockItem(ref));
    if (vcr_fd) vcr_ref = ref;
  }
  if (vcr_fd) draw_frame(vcr_fd, RefItemSize(ref), 0, y);
}

void click() { audio_play_exclusive(SFX_VCR_CLICK, nullptr, AUDIO_CLASS_VCR); }

void draw_counter(grs_canvas* canvas, int r) {
  grs_font* font = static_cast<grs_font*>(ResLockData(Id(led_fonts[r])));
  if (!font) return;
  if (!gr_font_valid(font, ResSize(Id(led_fonts[r])))) {
    ResUnlockData(Id(led_fonts[r]));
    return;
  }
  const Fixpoint t = vcr_mode == MODE_RECORD ? recording->get_recording_time() : recording->get_playback_time();
  char text[32];
  vcr_counter_text(t, text, sizeof text);
  // Moves the box down by as much as the canvas is taller than the mode. With equal heights in
  // mode 0 the top is 154 + 4 = 158 and the bottom 158 + 11 - 4 = 165.
  const int top = vcr_upper_y[r] + vcr_counter_ul[r].y + (canvas->bm.h - mode_sizes[r].h);
  // The fill settings belong to the caller's canvas, so they are saved here and put back after the
  // text is drawn.
  const int fill = canvas->gc.fill_type;
  const intptr_t parm = canvas->gc.fill_parm;
  gr_set_fill_type(FILL_CLUT);
  gr_set_fill_parm(vcr_clut);
  if (draw_level == 0) {
    // The background stays; the old time goes.
    grd_canvas->gc.fcolor = 0;
    grd_canvas_table->rect(vcr_counter_ul[r].x, short(top), vcr_counter_lr[r].x,
                           short(top + vcr_counter_lr[r].y - vcr_counter_ul[r].y));
  }
  // Right-aligned, so the seconds keep their place when the text grows wider.
  const int x = vcr_counter_lr[r].x - gr_font_string_width(font, text);
  grd_canvas_table->string(font, text, short(x), short(top));
  gr_set_fill_type(fill);
  gr_set_fill_parm(parm);
  ResUnlockData(Id(led_fonts[r]));
}

}  // namespace

void vcr_counter_text(Fixpoint t, char* out, int size) {
  // Drops the fraction: 3725.5 gives 3725, shown as 1:02:05.
  const int s = t.val >> 16;
  snprintf(out, size_t(size), "%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
}

void init_vcr() {
  // The identity table goes in first, so a missing palette still leaves every entry defined.
  for (int i = 0; i < 256; i++) vcr_clut[i] = uint8_t(i);
  uint8_t rgb[768] = {};
  const bool locked = ResLockData(VCR_PALETTE_ART) != nullptr;
  if (locked && grio_compound_palette(VCR_PALETTE_ART, rgb)) {
    grio_make_clut(rgb, vcr_clut, false);
  } else if (!said_no_palette) {
    said_no_palette = true;
    DbgWarning("Recorder art %d has no palette: its colours are drawn as they are\n", VCR_PALETTE_ART);
  }
  if (locked) ResUnlockData(VCR_PALETTE_ART);
  init_vcr_buttons();
}

void init_vcr_buttons() { take_lamps(); }

void shutdown_vcr() {
  release_background();
  vcr_mode = MODE_OFF;
}

void force_vcr_draw() {
  for (signed char& s : old_bstate) s = -1;
  draw_level = 2;
}

// The range test also keeps take_lamps within the two rows of its table.
bool set_vcr_mode(signed char mode) {
  if (mode == vcr_mode || mode < MODE_RECORD || mode > MODE_OFF) return false;
  vcr_mode = mode;
  take_lamps();
  return true;
}

void vcr_mode_func() { vcr_mode = static_cast<signed char>((vcr_mode + 1) % 3); }

void draw_vcr(grs_canvas* canvas) {
  if (!canvas || !recording) return;
  gr_push_canvas(canvas);
  // In these view modes the level is raised on each call, so the whole display is redrawn every
  // frame.
  if (curPelorMode == 1 || curPelorMode == 2 || curPelorMode == 3 || curPelorMode == 5) draw_level = 2;
  const int r = mode_index();
  const int y = curPelorMode == HALF_SCREEN_VIEW ? HALF_SCREEN_Y : DISPLAY_Y;
  if (vcr_mode == MODE_OFF) {
    // Nothing shows.
  } else if (crash_recorded()) {
    // After a crash one picture replaces the background, lamps and counter.
    if (draw_level) draw_item(MKREF(vcr_bases[r], ITEM_CRASH), 0, y);
  } else {
    // Acts only when the flag changes, so the message is started once at the tape's end and
    // cleared once when the tape leaves it.
    if (vcr_mode == MODE_PLAY && recording->end_of_tape() != (last_end != 0)) {
      last_end = recording->end_of_tape() ? 1 : 0;
      if (last_end) {
        tape_loop.particles(false);
        start_onscreen_text_ref(TEXT_END_OF_TAPE, Fixpoint::from_raw(0));
      } else {
        onscreen_clear();
      }
    }
    if (vcr_bstate[LAMP_RECORD] != HIDDEN)
      vcr_bstate[LAMP_RECORD] = recording->get_recording_status() == TAPE_RUNNING ? LIT : UNLIT;
    for (int i = 0; i < VCR_LAMPS; i++)
      if (vcr_bstate[i] != old_bstate[i]) draw_level = 2;
    if (draw_level) {
      draw_background(Id(vcr_bases[r]), y);
      for (int i = 0; i < VCR_LAMPS; i++) {
        const signed char s = vcr_bstate[i];
        // Stored before the flash below resets the lamp: the next call then finds unlit against a
        // stored lit, and redraws it unlit.
        old_bstate[i] = s;
        if (s == HIDDEN) continue;
        // Lit lamps are items 1..6 and unlit ones 7..12. The unlit play lamp (s = 1, i = 1) is
        // item 1 * 6 + 1 + 1 = 8, drawn at x 27, y + 13.
        draw_item(MKREF(vcr_bases[r], unsigned(s * VCR_LAMPS + 1 + i)), vcr_x[i % 2], y + vcr_y[i / 2]);
        // The key lamps flash for the frames of one redraw.
        if (s == LIT && i >= LAMP_BACK && i <= LAMP_REWIND) vcr_bstate[i] = UNLIT;
      }
    }
    draw_counter(canvas, r);
  }
  if (draw_level) draw_level--;
  gr_pop_canvas();
}

void vcr_play(int flight) {
  DefaultPilotLog log;
  if (vcr_mode != MODE_PLAY) {
    vcr_mode = MODE_PLAY;
    take_lamps();
  }
  if (recording) {
    char name[TAPE_NAME_MAX];
    get_log_rec_name(PilotLog::get_default_lognum(), flight, name);
    recording->set_playback_tape(name);
    recording->play();
  }
  // This is a toggle: with the play lamp unlit it lights the lamp and clears the pause.
  play_startstop(0, 0, nullptr);
}

bool record_onoff(uint16_t, uint32_t, void*) { return false; }

bool play_startstop(uint16_t, uint32_t, void*) {
  if (vcr_mode != MODE_PLAY || crash_recorded()) {
    if (!crash_recorded())
      onscreen_clear();
    else
      start_onscreen_text_ref(TEXT_CRASHED, CRASHED_TEXT_TIME);
    return false;
  }
  click();
  if (vcr_bstate[LAMP_PLAY] == UNLIT) {
    vcr_bstate[LAMP_PLAY] = LIT;
    sim_paused = 0;
    tape_loop.particles(true);
    tape_loop.clear_smoke();
    onscreen_clear();
  } else {
    vcr_bstate[LAMP_PLAY] = UNLIT;
    // Pausing drops any fast or backward speed, so the replay resumes forward at 1.
    vcr_speed = Fixpoint::from_int(1);
    if (recording) recording->set_speed(vcr_speed);
    sim_paused = 1;
    start_onscreen_text_ref(TEXT_PAUSED, Fixpoint::from_raw(0));
    tape_loop.particles(false);
  }
  return true;
}

bool record_speed(uint16_t, uint32_t, void* data) {
  // Only the sign counts; null data means forward.
  const int d = int(reinterpret_cast<intptr_t>(data)) < 0 ? -1 : 1;
  if (vcr_mode != MODE_PLAY && !crash_recorded()) return false;
  click();
  vcr_bstate[d < 0 ? LAMP_BACK : LAMP_FORWARD] = LIT;
  if (recording && recording->get_playback_status() == TAPE_PLAYING) {
    // A press in the current direction doubles the speed up to 64 (1, 2, 4 and so on); a press the
    // other way restarts at 1 in that direction, so 16 followed by back gives -1.
    const bool same = (vcr_speed < Fixpoint::from_raw(0)) == (d < 0);
    if (same) {
      const Fixpoint size = vcr_speed < Fixpoint::from_raw(0) ? -vcr_speed : vcr_speed;
      if (size < FASTEST) vcr_speed = vcr_speed + vcr_speed;
    } else {
      vcr_speed = Fixpoint::from_int(d);
      if (d > 0) tape_loop.clear_smoke();
    }
    recording->set_speed(vcr_speed);
    // Particles run only while the tape moves forward.
    tape_loop.particles(vcr_speed > Fixpoint::from_raw(0));
  }
  return true;
}

bool recording_rewind(uint16_t, uint32_t, void*) {
  if (vcr_mode == MODE_OFF || crash_recorded()) return false;
  click();
  vcr_bstate[LAMP_REWIND] = LIT;
  vcr_speed = Fixpoint::from_int(1);
  if (!recording) return true;
  if (vcr_mode == MODE_RECORD) {
    const bool was_recording = recording->get_recording_status() == TAPE_RUNNING;
    if (was_recording) recording->stop_recording();
    recording->eject_recording_tape();
    if (was_recording) record_onoff(0, 0, nullptr);
  } else {
    // Rewinding is followed by play, so the replay starts again from the beginning without another
    // key.
    recording->rewind();
    recording->play();
  }
  return true;
}

bool vcr_eject(uint16_t, uint32_t, void*) {
  // After a crash this part is skipped, so eject acts even when the display is already off.
  if (!crash_recorded()) {
    onscreen_clear();
    if (vcr_mode == MODE_PLAY && recording && recording->get_playback_status() == TAPE_PLAYING) recording->stop();
    if (vcr_mode == MODE_RECORD && recording && recording->get_recording_status() == TAPE_RUNNING)
      record_onoff(0, 0, nullptr);
    if (vcr_mode == MODE_OFF) return false;
  }
  if (vcr_mode != MODE_OFF) {
    vcr_mode = MODE_OFF;
    take_lamps();
    const uint16_t cockpit = get_pref(Pref::cockpit);
    if (cockpit < 5 && pref_cockpits[cockpit] == 0) check_pref(Pref::cockpit);
  }
  // The replay may have been paused when it was ejected; without this the simulation would stay
  // stopped.
  sim_paused = 0;
  tape_loop.particles(true);
  release_background();
  return true;
}
