// The sortie until the flight loop exists: the world show (mainloop.h).
#include <cmath>
#include <cstdio>

#include "2d.h"
#include "3d.h"
#include "frames.h"
#include "kb.h"
#include "graphics.h"
#include "land.h"
#include "mainloop.h"
#include "matrix33.h"
#include "models.h"
#include "mouse.h"
#include "palette.h"
#include "pelor.h"
#include "pelorcash.h"
#include "pelorobjs.h"
#include "res.h"
#include "world.h"
#include "worldview.h"
#include "wrldload.h"

namespace {

constexpr int kMode = 20, kW = 640, kH = 480;  // the view is made for 640 x 480
constexpr int kDetail = 4;
constexpr double kEyeHeight = 2.0;       // world units over the runway (6 m)
constexpr double kAircraftAhead = 9.0;  // world units along place 0's heading
constexpr double kTurnPerFrame = 0.004;  // radians
constexpr uint16_t kTestCardKey = KB_FLAG_DOWN | 't';
constexpr uint16_t kEscKey = KB_FLAG_DOWN | 0x1B;

Fixpoint F(double v) { return Fixpoint::from_raw(static_cast<fix>(v * 65536.0)); }

constexpr int kExteriorModels = 6800;
int aircraft_model = kExteriorModels;

// Draws the model at the object's place, in physics units relative to the
// origin repeat, turned by the object's orientation.
int draw_aircraft(_PelorObj* obj, _PelorObj*) {
  QVec3 p;
  GetObjPos(obj, p);
  const g3s_vector pos = {p.x.raw(), p.y.raw(), p.z.raw()};
  const Matrix33& o = obj->orientation;
  const g3s_matrix m = {o.m[0][0].raw(), o.m[0][1].raw(), o.m[0][2].raw(), o.m[1][0].raw(), o.m[1][1].raw(),
                        o.m[1][2].raw(), o.m[2][0].raw(), o.m[2][1].raw(), o.m[2][2].raw()};
  g3_start_object_matrix(&pos, &m);
  model_aircraft_draw(aircraft_model);
  g3_end_object();
  return 0;
}

QVec3 turned(const QVec3& d, double a) {
  const double x = d.x.raw() / 65536.0, y = d.y.raw() / 65536.0;
  return QVec3(F(std::cos(a) * x - std::sin(a) * y), F(std::sin(a) * x + std::cos(a) * y), Fixpoint::from_raw(0));
}

// One sortie's frames until Esc, T or a closed window; answers 1 for T.
int show_world(cWinShell* shell, World* world, fbocode& code, int location) {
  grs_screen* screen = grd_screen;
  // The view clears its pages as it is built: page memory is there only
  // while the display is locked.
  shell->GetDisplayDevice()->Lock();
  CentredWorldView view(screen, world, 0, kW, kH, nullptr, nullptr);
  shell->GetDisplayDevice()->Unlock();

  const QVec3 start = world->place_position(0), heading = world->place_direction(0);
  QVec3 at = start + QVec3(heading.x * F(kAircraftAhead), heading.y * F(kAircraftAhead), Fixpoint::from_raw(0));
  Fixpoint ground;
  world->land->height_at(ground, QVec3(at.x, -at.y, Fixpoint::from_raw(0)));
  // The model's wheels are about 1.2 m under its origin.
  at.z = ground + F(0.4);
  const QVec3 physics = world_to_physics(at);
  // Nose toward the eye.
  const DirectionMatrix33 standing(-heading);
  _PelorObj* aircraft = CreateObj(&physics, &standing, F(3.0), nullptr, OBJ_DRAWABLE, nullptr, draw_aircraft);

  QVec3 eye = start;
  eye.z = eye.z + F(kEyeHeight);
  int result = 0;
  for (uint32_t frame = 0;; frame++) {
    shell->BeginFrame();
    bool to_card = false, back = false;
    while (KbQueuePeek().code != KBC_NONE) {
      uint16_t cooked = 0;
      kb_get_cooked(&cooked);
      if (cooked == kTestCardKey) to_card = true;
      if (cooked == kEscKey) back = true;
    }
    _qzMouseEvent ev;
    while (MouseNextEvent(&ev) == MOUSE_OK) {
    }
    if (to_card || back) {
      shell->EndFrame();
      if (back) code = fbocode{0, uint8_t(location), 0};
      result = to_card ? 1 : 0;
      break;
    }
    PelorCasher::refresh(frame >= 2);
    PelorCasher::clear_stats();
    if (shell->GetDisplayDevice()->LockCount() > 0) {
      PelorCasher::suspend_pager();
      view.frame_start();
      view.render(eye, DirectionMatrix33(turned(heading, kTurnPerFrame * frame)));
      view.frame_end();
      PelorCasher::desuspend_pager();
    }
    shell->EndFrame();
    // A closed window ends the flight and the game.
    if (!shell->PumpMessages()) {
      still_playing_game = 0;
      break;
    }
  }
  if (aircraft) DeleteObj(aircraft);
  return result;
}

}  // namespace

void mainloop_startup() {
  // The world show asks for nothing once.
}

void mainloop(int location, int small, int plane, fbocode& code) {
  cWinShell* shell = gpGameShell;
  if (!shell) return;
  sortie_running = 1;
  set_graphics_mode_wh(kMode, kW, kH);
  World* world = wrldload_load(location, small);
  int card = 0;
  {
    // Drawn from here on: the pager may take textures, never the world.
    const WrldloadInUse drawing;
    world->land->set_detail(kDetail);
    gr_set_pal(0, 256, World::palette->data());
    // The flight's aircraft, its colours and textures mapped to the
    // world's palette.
    make_ipal(World::palette->data());
    model_init();
    aircraft_model = kExteriorModels + plane;
    if (model_load(aircraft_model) != 0) fprintf(stderr, "velivar: aircraft model %d is refused\n", aircraft_model);
    card = show_world(shell, world, code, location);
    model_term();
  }
  sortie_running = 0;
  if (card && RunTestCard(shell) == 0) still_playing_game = 0;
}
