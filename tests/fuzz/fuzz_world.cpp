// Opens damaged world catalogues through the world's loading constructor:
// either the input itself, or a small generated catalogue with the input's
// (3-byte position, value) pairs written over it. Each is refused (a fatal error,
// caught here) or loads, and a loaded world answers for its places.
// links: worldgen vessa res
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "exitmsg.h"
#include "fuzzfile.h"
#include "palette.h"
#include "pelorobjs.h"
#include "res.h"
#include "resimage.h"
#include "world.h"
#include "worldgen.h"

namespace {

ScratchResFile file("fuzzworld");
std::vector<uint8_t> base;  // the small catalogue of location 0

void make_base() {
  if (worldgen::write_catalogue(worldgen::make_plan(0, 1), file.path()) != 0) abort();
  base = file.read();
}

// A fatal error inside the land or its tiles ends the program there; here
// it leaves the half-built world's file, statics and object grid behind.
void clear_after_fatal() {
  if (catresfileid >= 0) ResCloseResFile(catresfileid);
  ResImage::set_catresfileid(-1);
  for (ShadeTable*& s : World::shade_tables) {
    delete s;
    s = nullptr;
  }
  delete World::haze_table;
  World::haze_table = nullptr;
  delete World::palette;
  World::palette = nullptr;
  free(World::sky_ramp);
  World::sky_ramp = nullptr;
  free(World::sky_runs);
  World::sky_runs = nullptr;
  if (ObjSystemReady()) FreeObjSystem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (file.start()) make_base();
  if (size < 1) return 0;
  file.write(input_file(data, size, base, 3));

  SetExitHook(throw_fatal);
  // A refusal after the land has begun leaves its allocations behind, as
  // the program's end would; only a world that loads is checked for leaks,
  // on a second load below.
  bool loads = false;
  __lsan_disable();
  try {
    delete new World(file.path(), nullptr, nullptr);
    loads = true;
  } catch (const Fatal&) {
    clear_after_fatal();
  }
  __lsan_enable();
  if (loads) {
    World* w = new World(file.path(), nullptr, nullptr);
    for (int i = 0; i < WorldPlaces::count; i++) {
      w->place_position(static_cast<signed char>(i));
      w->place_direction(static_cast<signed char>(i));
    }
    w->set_view_scale(int(size), int(data[0]));
    delete w;
  }
  SetExitHook(nullptr);
  ResCompactDescTable();
  return 0;
}
