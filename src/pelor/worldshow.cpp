// Until the flight loop exists: the default location's large world from
// start place 0, the eye a little above the runway and turning slowly, the
// sample aircraft standing on the runway ahead as a world object. T goes to
// the test card; Esc closes the window.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "frames.h"
#include "kb.h"
#include "land.h"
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

constexpr int kW = 640, kH = 480;
constexpr int kLocation = 0;
constexpr int kDetail = 4;
constexpr double kEyeHeight = 2.0;       // world units over the runway (6 m)
constexpr double kAircraftAhead = 9.0;  // world units along place 0's heading
constexpr double kTurnPerFrame = 0.004;  // radians
constexpr uint16_t kTestCardKey = KB_FLAG_DOWN | 't';
constexpr uint16_t kEscKey = KB_FLAG_DOWN | 0x1B;

Fixpoint F(double v) { return Fixpoint::from_raw(static_cast<fix>(v * 65536.0)); }

constexpr int kAircraftModel = 6800;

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
  model_aircraft_draw(kAircraftModel);
  g3_end_object();
  return 0;
}

QVec3 turned(const QVec3& d, double a) {
  const double x = d.x.raw() / 65536.0, y = d.y.raw() / 65536.0;
  return QVec3(F(std::cos(a) * x - std::sin(a) * y), F(std::sin(a) * x + std::cos(a) * y), Fixpoint::from_raw(0));
}

}  // namespace

int RunWorldShow(cWinShell* shell) {
  // A game folder without the sample worlds still starts: on the card.
  const std::string catalogue = std::string("genpile/") + world_catalogue_name(kLocation, 0);
  std::error_code status;
  const bool present = std::filesystem::exists(catalogue, status);
  if (status) {
    fprintf(stderr, "velivar: cannot read %s (%s), so the test card\n", catalogue.c_str(), status.message().c_str());
    return 1;
  }
  if (!present) {
    fprintf(stderr, "velivar: no %s, so the test card\n", catalogue.c_str());
    return 1;
  }
  if (gr_set_mode(20, 1) != 0) {
    fprintf(stderr, "velivar: the display cannot show 640 x 480\n");
    return 0;
  }
  shell->SetTimerRate(280);
  MouseInit(kW, kH);

  // The game folder's genpile/ holds the catalogues.
  ResStartup();
  ResAddSearchPath("genpile");
  g3_init(700, 1, 3, 2);
  World* world = wrldload_load(kLocation, 0);
  if (!world) return 0;
  // Drawn from here on: the pager may take textures, never the world.
  const WrldloadInUse drawing;
  world->land->set_detail(kDetail);
  gr_set_pal(0, 256, World::palette->data());

  // The sample aircraft: the first exterior of genpile/modelres.res, its
  // colours and textures mapped to the world's palette.
  const ResFileNum models = ResOpenResFile("genpile/modelres.res", ROM_READ);
  if (!grd_ipal) gr_init_ipal();
  make_ipal(World::palette->data());
  model_init();
  if (models < 0)
    fprintf(stderr, "velivar: no genpile/modelres.res, so no aircraft\n");
  else if (model_load(kAircraftModel) != 0)
    fprintf(stderr, "velivar: the sample aircraft is refused\n");

  grs_screen* screen = gr_alloc_screen(short(grd_cap->w), short(grd_cap->vbase2 ? 2 * grd_cap->h : grd_cap->h));
  if (!screen) return 0;
  gr_set_screen(screen);
  int result = 0;
  {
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
    _PelorObj* aircraft =
        CreateObj(&physics, &standing, F(3.0), nullptr, OBJ_DRAWABLE, nullptr, draw_aircraft);

    QVec3 eye = start;
    eye.z = eye.z + F(kEyeHeight);
    for (uint32_t frame = 0;; frame++) {
      shell->BeginFrame();
      bool to_card = false;
      while (KbQueuePeek().code != KBC_NONE) {
        uint16_t cooked = 0;
        kb_get_cooked(&cooked);
        if (cooked == kTestCardKey) to_card = true;
        if (cooked == kEscKey) plat_post_message(shell->GetWindow(), WM_COMMAND, SHELL_CMD_CLOSE, 0);
      }
      _qzMouseEvent ev;
      while (MouseNextEvent(&ev) == MOUSE_OK) {
      }
      if (to_card) {
        shell->EndFrame();
        result = 1;
        if (aircraft) DeleteObj(aircraft);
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
      shell->PumpMessages();
    }
  }
  gr_free_screen(screen);
  model_term();
  if (models >= 0) ResCloseResFile(models);
  g3_shutdown();
  return result;
}
