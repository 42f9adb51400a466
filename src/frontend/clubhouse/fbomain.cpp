/*
 * Runs a clubhouse visit from loading to the choice that ends it. fbo opens the resource files,
 * prepares palette, lighting, models and building behind a banner, then hands over to the loop
 * mode. Entering that mode prepares both screen pages and the input; each pass moves the viewer,
 * finds the object gazed at, draws and flips; leaving restores the joystick gains. Clicks and
 * object keys meet in fbo_button_handler_meat_aux, and a choice that ends the visit travels back
 * to fbo as a packed code. The steps share one loop-mode record, the viewer and the current
 * selection.
 */
#include "fbomain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "2d.h"
#include "audio.h"
#include "cursors.h"
#include "dbg.h"
#include "event.h"
#include "fbohooks.h"
#include "fbomove.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "graphics.h"
#include "grio.h"
#include "hotkey.h"
#include "hotkeys.h"
#include "inrec.h"
#include "kb.h"
#include "ltable.h"
#include "memall.h"
#include "models.h"
#include "mouse.h"
#include "nutxt.h"
#include "onscreen.h"
#include "pelor.h"
#include "pelorhooks.h"
#include "pelorinput.h"
#include "pelortext.h"
#include "physics.h"
#include "prefs.h"
#include "qzrand.h"
#include "wsshell.h"

// The one record serves every visit. Objects are numbered from 0, so gazed and pressed start at -1
// to mean no object.
FboLoopmode fbo_loopmode_record = [] {
  FboLoopmode m{};
  m.flags = LOOPMODE_UI;
  m.enter = fbo_loopmode_enter;
  m.loop = fbo_loopmode_loop;
  m.exit = fbo_loopmode_exit;
  m.gazed = m.pressed = -1;
  return m;
}();
_loopmode* const fbo_loopmode = &fbo_loopmode_record;

// Starts at -1 because fbo counts up before testing it: the first visit is number 0, the one that
// may show the title picture.
int fbo_visit = -1;
int fbo_where = -1;
// Indexed by location. The arrays start zeroed, and a z of 0 is what fbo takes to mean that no
// place has been saved yet.
g3s_vector fbo_saved_position[FBO_LOCATIONS];
g3s_angles fbo_saved_orientation[FBO_LOCATIONS];
int fbo_selection = -1, fbo_selection_sub = -1;
uint8_t fbo_sidestep_onoff = 0;

namespace {

constexpr int kLocations = FBO_LOCATIONS;
constexpr int kBanners = 12;
constexpr GameTime kBannerWait = 0x30000;  // 3 s
constexpr int kScreenMode = 2;              // the front end's 320 x 400, two pages
constexpr int kPictureMode = 20, kPictureW = 640, kPictureH = 480;
constexpr uint16_t kEntrySound = 1234;
constexpr int kGameMachine = 12;
constexpr uint16_t kRadio = 1245, kBlips = 1246;
constexpr int kBlipCount = 7, kBlipChance = 48;
constexpr size_t kNameCompared = 14;
constexpr int kLeftPress = 0x02;

const fbocode kNoChoice{FBO_NONE, FBO_NONE, 0};

FboLoopmode& lm() { return fbo_loopmode_record; }

// The location file open now.
ResFileNum location_file = -1;
// Holds exactly as many characters as fbo_open compares, so a longer name cut to fit here still
// matches itself on the next call.
char location_name[kNameCompared + 1] = "";
// terr4.res and layres.res while a visit runs.
ResFileNum terr4_file = -1, layres_file = -1;
// The front-end palette: resource 155 locked for the visit, its colour 0
// made black in a copy of our own.
uint8_t palette_copy[768];
// Set only once the resource is held and large enough, so unlock_palette can run after a failed
// lock without releasing anything.
bool palette_locked = false;

// Null while there is no game shell; the two lock helpers then do nothing and drawing code can
// call them regardless.
cWinDispDevice* display() { return gpGameShell ? gpGameShell->GetDisplayDevice() : nullptr; }
void lock_display() {
  if (cWinDispDevice* d = display()) d->Lock();
}
void unlock_display() {
  if (cWinDispDevice* d = display()) d->Unlock();
}

void set_black_palette() {
  static const uint8_t kBlack[768] = {};
  gr_set_pal(0, 256, kBlack);
}

// One frame presented, showing what the screen holds.
void present() {
  if (!gpGameShell) return;
  gpGameShell->BeginFrame();
  gpGameShell->EndFrame();
}

// Frames until a key, a mouse button or a held joystick button, or (timed)
// until the clock reaches until; a closed window ends it too.
void wait_for_input(bool timed, GameTime until) {
  // The deadline is tested before anything is presented, so a time already past returns at once.
  // That is how slow loading uses up the banner's three seconds instead of adding to them.
  for (;;) {
    if (gShellQuitSeen || !gpGameShell) return;
    if (timed && sys_timer_seconds() >= until) return;
    if (uiCheckInput()) return;
    present();
  }
}

// Item ref of a compound picture over the whole 640 x 480 screen as a
// panel shows its background: a black palette, the picture at its anchor,
// then the picture's own colours.
void show_background(Ref ref) {
  set_graphics_mode_wh(kPictureMode, kPictureW, kPictureH);
  set_black_palette();
  lock_display();
  grd_canvas_table->clear(0);
  GrioFrame f;
  if (grio_get_frame(ref, &f)) grd_canvas_table->bitmap[2 * f.bm.type + 1](&f.bm, f.x, f.y);
  unlock_display();
  // The palette stays black until the picture is complete, so it is not seen being drawn. If the
  // compound has no palette to give, the screen remains black.
  uint8_t rgb[768] = {};
  if (grio_compound_palette(REFID(ref), rgb)) gr_set_pal(0, 256, rgb);
  present();
}

void open_or_die(ResFileNum* f, const char* name, const char* failure) {
  *f = ResOpenResFile(name, ROM_READ);
  if (*f < 0) DbgError(1, "%s", failure);
}

// The handle goes back to -1, which makes a second close harmless and marks the slot as free.
void close_file(ResFileNum* f) {
  if (*f >= 0) ResCloseResFile(*f);
  *f = -1;
}

void lock_palette() {
  const uint8_t* p = static_cast<const uint8_t*>(ResLockData(FBO_PALETTE));
  // A palette of fewer than 256 colours is no palette to draw with.
  if (!p || ResSize(FBO_PALETTE) < sizeof palette_copy) {
    if (p) ResUnlockData(FBO_PALETTE);
    DbgError(1, "Can't get fbo pal\n");
    return;
  }
  palette_locked = true;
  std::memcpy(palette_copy, p, sizeof palette_copy);
  palette_copy[0] = palette_copy[1] = palette_copy[2] = 0;
  // From here until unlock_palette, pal_data points at the copy, whose colour 0 is black; the
  // locked resource itself is left unchanged.
  pal_data = palette_copy;
}

void unlock_palette() {
  if (palette_locked) ResUnlockData(FBO_PALETTE);
  palette_locked = false;
  pal_data = nullptr;
}

// The memory probe of the front end's entry, with a failed allocation not
// fatal meanwhile.
bool probe_memory() {
  // The fatal setting is read before checking is switched off and handed back when it is switched
  // on again, so the probe leaves the allocator as it found it. The block is freed at once: only
  // whether it could be had matters.
  const bool checking = mem_current.alloc == MallocChecked;
  const uint8_t fatal = MemCheckingFatal();
  if (checking) MemDisableChecking();
  void* p = MemAlloc(FBO_PROBE_BYTES);
  if (checking) MemEnableChecking(fatal);
  MemFree(p);
  return p != nullptr;
}

// The code is packed into the loop mode's integer result; fbo_mainloop unpacks it again.
void leave_with(fbocode code) { loopmode_exit(fbocode_pack(code)); }

}  // namespace

// The two digits are the location in octal: location 5 gives fbo05res.res and location 10 gives
// fbo12res.res.
void fbo_location_file(int location, char* out, size_t size) {
  std::snprintf(out, size, "fbo%o%ores.res", (location / 8) & 7, location % 8);
}

// Asking for the file already open keeps it open, so returning to the same location costs no
// reopening. Another name closes the old file first, and null just closes. The name is recorded
// only after a successful open, so a failure is not mistaken for an open file later.
void fbo_open(const char* name) {
  if (name && location_file >= 0 && std::strncmp(name, location_name, kNameCompared) == 0) return;
  close_file(&location_file);
  location_name[0] = 0;
  if (!name) return;
  location_file = ResOpenResFile(name, ROM_READ);
  if (location_file < 0) {
    DbgError(1, "Can't open %s\n", name);
    return;
  }
  std::snprintf(location_name, sizeof location_name, "%s", name);
}

void fbo_close() { fbo_open(nullptr); }

fbocode fbo(int location) {
  fbo_visit++;
  fbo_init_gaze();
  reset_text();
  text_init();
  fbocode code = kNoChoice;
  // A location out of range returns no choice before any file is opened, though the visit has been
  // counted and the text state reset.
  if (location < 0 || location >= kLocations) return code;
  fbo_where = location;

  GameTime shown = banner_start_time;
  if (fbo_visit > 0) {
    // The banners repeat every 12 locations: location 13 shows the same one as location 1. The
    // first visit shows none here and times its wait from banner_start_time instead.
    show_background(MKREF(Id(FBO_BANNER + location % kBanners), 0));
    shown = sys_timer_seconds();
  }

  char name[32];
  fbo_location_file(location, name, sizeof name);
  fbo_open(name);
  // Points at the static copy of the name, not at the local buffer, so it stays valid after fbo
  // returns.
  fbo_building_file = location_name;
  open_or_die(&terr4_file, "terr4.res", "Can't open terrres.res\n");
  // The inverse palette of the front end's colours, when it is there whole.
  if (grd_ipal && ResInUse(FBO_INVERSE) && ResSize(FBO_INVERSE) == 32768) {
    ResExtractData(FBO_INVERSE, grd_ipal);
    ResDropData(FBO_INVERSE);
  }
  open_or_die(&layres_file, "layres.res", "Can't open layres.res\n");

  model_init();
  tm_initialize();
  init_nutxt();
  // Must precede the colour setup and phite_prepare below, which both read pal_data.
  lock_palette();
  fbocol_setup(pal_data);
  // Lighting tables lie two ids apart, so location 3 uses FBO_LIGHTING + 6.
  load_lighting_table(FBO_LIGHTING + 2 * location);
  fbo_lighting_init(nullptr);

  wait_for_input(true, shown + kBannerWait);
  if (fbo_visit == 0 && !from_credits && !refueling) {
    set_graphics_mode_wh(kPictureMode, kPictureW, kPictureH);
    draw_screen(FBO_TITLE, FBO_TITLE_PALETTE);
    audio_play_sfx(kEntrySound);
  }

  FboBuilding* building = read_bsp_building(FBO_BUILDING_RES);
  if (!building) DbgError(1, "Can't read fbo from %s\n", name);
  fbo_hooks.phite_prepare(pal_data, location);
  // Done after the building is read, because reading it sets the viewer's start, which would
  // otherwise replace the place where the player last stood.
  if (fbo_saved_position[location].z != 0) {
    viewer_position = fbo_saved_position[location];
    viewer_orientation = fbo_saved_orientation[location];
  }

  set_graphics_mode_wh(kScreenMode, -1, -1);
  fbo_setup_canvases(get_pref(Pref::fbo_border) != 0 ? 1 : 0);
  check_pref(Pref::blending);

  code = fbo_mainloop(location, building);

  audio_movie_stop();
  fbo_hooks.phite_over();
  // Wall textures are released while the files they may come from are still open. The location
  // file is not closed here: it stays open for the next visit until fbo_open changes it or
  // fbo_close is called.
  destroy_bsp_building(&fbo_building);
  tm_shutdown();
  model_term();
  unlock_palette();
  close_file(&layres_file);
  close_file(&terr4_file);
  fbo_shutdown_canvases();

  fbo_saved_position[location] = viewer_position;
  fbo_saved_orientation[location] = viewer_orientation;
  return code;
}

fbocode fbo_mainloop(int location, FboBuilding* building) {
  FboLoopmode& m = lm();
  m.location = location;
  m.building = building;
  m.gazed = m.pressed = -1;
  // The last visit's selection refers to objects of another reading of the table, so it is
  // forgotten rather than unhighlighted.
  reset_selection();
  vmouse_init(root_region.r);
  // The pointer goes back to the centre every frame: no motion events of it.
  MouseSetFlags(uint8_t(MouseGetFlags() & ~MOUSE_FLAG_QUEUE_MOTION));
  audio_prep_fbo();
  loopmode_switch(fbo_loopmode);
  int32_t value = fbocode_pack(kNoChoice);
  loopmode_go(&value);
  // A run left without a code chose nothing.
  return value == LOOPMODE_NOTHING ? kNoChoice : fbocode_unpack(value);
}

int16_t fbo_loopmode_enter(_loopmode*) {
  FboLoopmode& m = lm();
  // Runs before anything else is changed. On failure the current log is saved and the program ends
  // with FBO_PROBE_EXIT.
  if (!probe_memory()) {
    pelor_hooks.save_current_log();
    credits_exit = 1;
    std::exit(FBO_PROBE_EXIT);
  }
  // The frame drawn below wipes both help strips, so the record of what each page shows has to go
  // too, or fbohelp_do would skip redrawing an unchanged line.
  fbohelp_reset();
  load_terrain_bitmap(m.location);
  uiFlushEvents();
  clear_movekeys();
  // The joystick walks instead of moving the pointer.
  for (int i = 0; i < 2; i++) {
    // The gains are kept in the record because fbo_loopmode_exit has to put back the same values.
    m.joystick_speed[i] = uiJoystickGain[i];
    uiJoystickGain[i] = 0;
  }

  set_graphics_mode_wh(kScreenMode, -1, -1);
  // A screen of another mode may have come and gone: the canvases are made
  // again over the one in force.
  fbo_setup_canvases(fbo_viewmode);
  set_black_palette();
  pal_once = 0;

  lock_display();
  // Both pages get the frame because the loop flips between them. The help background is grabbed
  // from the second page, so this must follow the drawing.
  focus_screen(0);
  grio_draw_clut_background(FBO_FRAME, FBO_FRAME_PALETTE, false);
  focus_screen(1);
  grio_draw_clut_background(FBO_FRAME, FBO_FRAME_PALETTE, false);
  fbohelp_grab_background();
  unlock_display();

  HotkeyContext = HKEY_FBO;

  m.click_region = new _ButtonGadg;
  uiSetCurrentSlab(&main_slab);
  CursorSetScreen(Point{-1, -1});
  ButtonDisplay nothing{};
  nothing.kind = BD_NONE;
  if (ButtonGadgInit(&root_region, m.click_region, root_region.r, 1, &nothing) == 0)
    uiInstallHandler(m.click_region, UI_EVENT_GADGET, fbo_button_handler, nullptr, nullptr);

  if (first_time_ever) {
    fbo_hooks.flugenkampf_start();
    first_time_ever = 0;
  } else {
    pelor_hooks.create_initial_logfile();
  }
  return 0;
}

// The order within a pass matters: the viewer moves first, the gaze is taken from the new
// position, the highlight follows the gaze, and only then is the scene drawn. The help line goes
// onto the hidden page before the flip shows it.
int16_t fbo_loopmode_loop(_loopmode*) {
  FboLoopmode& m = lm();
  rec_set_ticks();
  fbo_wall_res_change_maybe(m.building);
  audio_fbo_call_me_often();

  uint8_t left = 0, right = 0;
  MouseCheckButton(MOUSE_LBUTTON, &left);
  MouseCheckButton(MOUSE_RBUTTON, &right);
  // Bits 0 and 1 of all_buttons count as the left and right mouse buttons, so either device can
  // act.
  if (all_buttons & 1) left = 1;
  if (all_buttons & 2) right = 1;
  m.left_button = left;

  wolfenbutt(right || fbo_sidestep_onoff, m.building);
  m.gazed = fbo_gaze();
  update_selection(m.gazed);
  game_machine_sounds();

  fbo_hooks.phite_tick();
  if (fbo_hooks.flugenkampf()) fbo_hooks.flugenkampf_next();

  pipe_render();
  check_onscreen_text(off_screen_view_canvas);
  fbohelp_do(m.gazed);
  page_flip();
  set_pal_once();
  return 0;
}

int16_t fbo_loopmode_exit(_loopmode*) {
  FboLoopmode& m = lm();
  fbohelp_dump_background();
  for (int i = 0; i < 2; i++) uiJoystickGain[i] = m.joystick_speed[i];
  // The region is absent if entering did not get as far as making it; clearing the pointer keeps a
  // second exit from deleting it again.
  if (m.click_region) {
    ButtonGadgDestroy(m.click_region);
    delete m.click_region;
    m.click_region = nullptr;
  }
  lock_display();
  focus_screen(1);
  grd_canvas_table->clear(0);
  unlock_display();
  clear_movekeys();
  if (fbo_hooks.flugenkampf()) fbo_hooks.flugenkampf_stop();
  return 0;
}

bool fbo_button_handler(uiEvent* ev, Region*, void*) {
  if (ev->type != UI_EVENT_GADGET) return false;
  FboLoopmode& m = lm();
  const uint16_t action = gadg_action(ev);
  // The object is fixed when the button goes down. If the view drifts from object 4 to object 5
  // before the click completes, object 4 is still the one chosen.
  if (action & kLeftPress) m.pressed = m.gazed;
  if ((action & (UI_MOUSE_DOUBLE | UI_MOUSE_SINGLE)) && gadg_kind(ev) == GADG_BUTTON) {
    m.gazed = m.pressed;
    fbo_button_handler_meat_aux(m.gazed, (action & UI_MOUSE_DOUBLE) ? 1 : 0);
  }
  return true;
}

// Keys have no press to remember, so they act on whatever is gazed at now.
void fbo_button_handler_meat(int flag) { fbo_button_handler_meat_aux(lm().gazed, flag); }

// The object's slot number decides the action, so the order of the building's object list matters.
// A nonzero flag, from a double click or the Alt select key, picks the more direct action where
// there is one. The result is 1 for object 3 and 0 otherwise.
int fbo_button_handler_meat_aux(int object, int flag) {
  switch (object) {
    case 3:
      if (flag)
        fbo_hooks.PilotLogDisplay_go();
      else
        fbo_hooks.shelf_panel_go(0, HotkeyContext, nullptr);
      return 1;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      // Slots 4 to 8 stand for aircraft 0 to 4. Object 6 with the flag set leaves with {2, 2, 2};
      // without it, the panel of aircraft 2 opens and the visit goes on.
      if (flag)
        leave_with(fbocode{2, uint8_t(object - 4), 2});
      else
        fbo_hooks.planefo_go(object - 4);
      return 0;
    case 9:
      leave_with(FBO_LEAVE_GAME);
      return 0;
    case 10:
      panel_func(0, HotkeyContext, nullptr);
      return 0;
    case 11:
      if (audio_count_class(AUDIO_CLASS_GAME_MACHINE) == 0) {
        // The knob is set back to full because game_machine_sounds may have left it lowered for
        // distance.
        audio_set_knob(AUDIO_KNOB_GAME_MACHINE, Fixpoint::from_int(1));
        audio_play(kRadio, nullptr, AUDIO_CLASS_GAME_MACHINE);
      }
      return 0;
    case 12:
      fbo_hooks.credits_go();
      return 0;
    case 13:
      // Slot 13 is a way out at location 5 only; elsewhere choosing it does nothing.
      if (lm().location == 5) leave_with(FBO_LEAVE_GAME);
      return 0;
    default:
      return 0;
  }
}

void update_selection(int object) {
  // -2 marks that there is no object to highlight. The rendering method is compared as well as the
  // slot, so an object whose method changes while it is gazed at is unhighlighted under the old
  // method and highlighted under the new one.
  const int sub = object >= 0 && object < num_fbo_objects ? render_method(&objects[object]) : -2;
  if (object == fbo_selection && sub == fbo_selection_sub) return;
  if (fbo_selection >= 0 && fbo_selection_sub != -2) yo_unhilite(fbo_selection, fbo_selection_sub);
  if (object >= 0 && sub != -2) yo_hilite(object, sub);
  fbo_selection = object;
  fbo_selection_sub = sub;
}

void reset_selection() {
  fbo_selection = -1;
  fbo_selection_sub = -1;
}

// While the class is silent, each frame has 48 chances in 256, a little under one in five, of
// going on to start a blip. It is heard only within one unit of the machine and fades with
// distance: at 0.25 the knob is set to 0.75.
void game_machine_sounds() {
  if (num_fbo_objects <= kGameMachine) return;
  if (audio_count_class(AUDIO_CLASS_GAME_MACHINE) != 0) return;
  if ((qz_rand() & 0xFF) >= kBlipChance) return;
  const fix d = object_dist(&objects[kGameMachine]);
  if (d >= FIX_UNIT) return;
  audio_set_knob(AUDIO_KNOB_GAME_MACHINE, Fixpoint::from_raw(FIX_UNIT - d));
  audio_play(uint16_t(kBlips + qz_rand() % kBlipCount), nullptr, AUDIO_CLASS_GAME_MACHINE);
}

// Unlike show_background, this keeps the graphics mode in force and takes the colours from a
// separate resource. Unless that is exactly 768 bytes, the palette stays black.
void draw_screen(Id picture, Id palette) {
  set_black_palette();
  if (grd_device_table && grd_device_table->set_focus) grd_device_table->set_focus(0, 0);
  lock_display();
  grio_draw_background(picture);
  unlock_display();
  uint8_t rgb[768];
  if (ResSize(palette) == sizeof rgb && ResExtractData(palette, rgb)) gr_set_pal(0, 256, rgb);
  present();
}

void draw_extra_banner(int picture) {
  if (gShellQuitSeen) return;
  const ResFileNum f = ResOpenResFile("demo.res", ROM_READ);
  if (f < 0) {
    DbgWarning("Can't open demo.res: no picture %d\n", picture);
    return;
  }
  show_background(MKREF(Id(picture), 0));
  // The picture is already on the screen, so its file can close before the wait. Input queued
  // earlier is then flushed, or an old key press could dismiss the picture at once.
  ResCloseResFile(f);
  uiFlushEvents();
  KbQueueFlush();
  MouseFlushEvents();
  wait_for_input(false, 0);
}
