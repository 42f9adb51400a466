/*
 * Shows an award as a full-screen picture, with text laid over it for lessons and some groups, run
 * as a loop mode that a key or mouse press ends. setup_cert_loop checks the award and fills the
 * one shared mode object, clm, whose enter, loop and exit functions then do the work. Entering
 * draws the picture once and mutes four volumes, and leaving puts them back, so the two must stay
 * paired. show_new_awards repeats this for the queued log entries.
 */
#include "certscr.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "2d.h"
#include "audio.h"
#include "certif.h"
#include "cursors.h"
#include "dbg.h"
#include "font.h"
#include "graphics.h"
#include "kb.h"
#include "logdraw.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pilotlog.h"

CertMode clm{};
char cert_date[16] = "";
Fixpoint save_cert_vols[4];

// Font by group; a 0 here makes cert_lm_enter draw no text for that group, whatever aw_data holds.
const uint16_t award_fonts[CERT_GROUPS] = {922, 929, 929, 930, 0, 931, 0, 0};
// Indexed by group, then by rectangle item: group 0 has {1, 2}, the date in rectangle 0 and the
// name in rectangle 1, while group 3 has the date alone.
const uint8_t aw_data[CERT_GROUPS][2] = {{1, 2}, {2, 1}, {2, 1}, {1, 0}, {0, 0}, {2, 1}, {0, 0}, {0, 0}};

namespace {

constexpr int kKinds = 3;
constexpr int kOtherPictures = 4;  // 7587..7590
constexpr int kTextColor = 1;
constexpr uint16_t kAnyButtonDown = 0x02 | 0x08 | 0x20;

Id background_of(int kind, int number) {
  if (kind == 0) return CERT_LESSON_PICTURE;
  return Id((kind == 1 ? CERT_GROUP_PICTURES : CERT_OTHER_PICTURES) + number);
}

// The item is a picture a panel can show.
bool picture_ok(Ref ref) {
  const Id id = REFID(ref);
  if (!ResInUse(id) || !ResIsCompound(id)) return false;
  const uint8_t* item = static_cast<const uint8_t*>(RefLockItem(ref));
  if (!item) return false;
  FrameDesc fd;
  const bool ok = FrameDescDecode(&fd, item, RefItemSize(ref));
  ResUnlockData(id);
  return ok;
}

void draw_certif_string(grs_font* f, const char* text, Id rects, int item) {
  log_text(f, kTextColor, text, log_rect(rects, item), LOG_CENTRE);
}

bool cert_mouse(uiEvent* ev, Region*, void*) {
  if (ev->type != UI_EVENT_MOUSE || !(ev->action() & kAnyButtonDown)) return false;
  loopmode_exit(0);
  return true;
}

bool cert_key(uiEvent* ev, Region*, void*) {
  if (ev->type != UI_EVENT_KBD_COOKED || !(ev->cooked() & KB_FLAG_DOWN)) return false;
  loopmode_exit(0);
  return true;
}

}  // namespace

void cert_date_text(int32_t start, char* out, int size) {
  const time_t t = start;
  tm local{};
  localtime_r(&t, &local);
  // tm_mon counts from 0 and nothing is padded: 5 March 2007 gives 5/3/7.
  snprintf(out, size_t(size), "%d/%d/%d", local.tm_mday, local.tm_mon + 1, (local.tm_year + 1900) % 100);
}

_loopmode* setup_cert_loop(const FlightRecord* award) {
  if (!award) return nullptr;
  const int number = award->specific[0], kind = award->specific[2];
  const int numbers = kind == 2 ? kOtherPictures : CERT_GROUPS;
  // Lessons share one picture, so their number is not limited here; for the other kinds it is
  // added to a picture id, and number 4 of kind 2 would run past 7590.
  if (kind >= kKinds || (kind != 0 && number >= numbers)) {
    DbgWarning("Award %d of kind %d has no certificate\n", number, kind);
    return nullptr;
  }
  const Ref picture = MKREF(background_of(kind, number), 0);
  if (!picture_ok(picture)) {
    DbgWarning("Certificate %d:0 is missing\n", int(REFID(picture)));
    return nullptr;
  }
  clm.flags = LOOPMODE_UI;
  clm.enter = cert_lm_enter;
  clm.loop = cert_lm_loop;
  clm.exit = cert_lm_exit;
  clm.number = number;
  clm.kind = kind;
  cert_date_text(award->start, cert_date, sizeof cert_date);
  clm.date = cert_date;
  memset(clm.name, 0, sizeof clm.name);
  // At most one byte less than the buffer is copied, so the zeros from memset end even a name that
  // fills its field.
  if (PilotLogHeader* h = pilotlog_get_name()) memcpy(clm.name, h->name, strnlen(h->name, sizeof clm.name - 1));
  return &clm;
}

void show_new_awards() {
  const int n = certif_showlist_count();
  if (n == 0) return;
  {
    DefaultPilotLog log;
    for (int i = 0; i < n; i++) {
      PilotLogEntry e;
      if (!log->read_entry(e, certif_showlist_entry(i))) continue;
      const FlightRecord award = flight_of(e);
      _loopmode* m = setup_cert_loop(&award);
      if (!m) continue;
      loopmode_push(m);
      // Runs until this certificate is left; only then may the next turn refill clm, which is
      // shared.
      loopmode_go(nullptr);
    }
  }
  certif_clear_showlist();
}

int16_t cert_lm_enter(_loopmode* m) {
  auto* c = static_cast<CertMode*>(m);
  // A key or click still queued from before would close the certificate at once.
  uiFlushEvents();
  set_graphics_mode_wh(20, 640, 480);
  if (panel_load_background(MKREF(background_of(c->kind, c->number), 0))) panel_draw_background();
  gr_push_canvas(grd_screen_canvas);
  if (c->kind == 0) {
    if (grs_font* f = lock_font(CERT_LESSON_FONT)) {
      draw_certif_string(f, get_temp_string(MKREF(CERT_WORDING, c->number)), CERT_LESSON_RECTS, 0);
      draw_certif_string(f, c->date, CERT_LESSON_RECTS, 1);
      draw_certif_string(f, c->name, CERT_LESSON_RECTS, 2);
      unlock_font(CERT_LESSON_FONT);
    }
  } else if (c->kind == 1 && award_fonts[c->number]) {
    if (grs_font* f = lock_font(award_fonts[c->number])) {
      for (int place = 0; place < 2; place++) {
        const int what = aw_data[c->number][place];
        if (what) draw_certif_string(f, what == 1 ? c->date : c->name, Id(CERT_GROUP_RECTS + c->number), place);
      }
      unlock_font(award_fonts[c->number]);
    }
  }
  gr_pop_canvas();
  c->slab = PanelFrame{};
  panel2_setup_cursor(MKREF(PANEL_CURSOR_ID, 0), &panel_cursor);
  panel_setup_slab(&c->slab, &panel_cursor);
  uiInstallHandler(&panel_root, UI_EVENT_MOUSE, cert_mouse, nullptr, nullptr);
  uiInstallHandler(&panel_root, UI_EVENT_KBD_COOKED, cert_key, nullptr, nullptr);
  // base_volumes[2] to [5] are saved before being zeroed; cert_lm_exit restores them from
  // save_cert_vols.
  for (int k = 0; k < 4; k++) {
    save_cert_vols[k] = base_volumes[2 + k];
    base_volumes[2 + k] = Fixpoint::from_raw(0);
  }
  audio_recalc_vols();
  if (certif_sfx) {
    audio_play_sfx(uint16_t(certif_sfx));
    // Cleared once played, so the next certificate in the queue does not repeat the sound.
    certif_sfx = 0;
  }
  return 0;
}

int16_t cert_lm_loop(_loopmode*) {
  if (in_fbo) audio_fbo_call_me_often();
  audio_call_me_often();
  return 0;
}

int16_t cert_lm_exit(_loopmode* m) {
  auto* c = static_cast<CertMode*>(m);
  panel_cleanup_slab(&c->slab);
  if (grd_screen_canvas) {
    gr_push_canvas(grd_screen_canvas);
    grd_canvas_table->clear(0);
    gr_pop_canvas();
  }
  for (int k = 0; k < 4; k++) base_volumes[2 + k] = save_cert_vols[k];
  audio_recalc_vols();
  panel2_cleanup_cursor();
  return 0;
}
