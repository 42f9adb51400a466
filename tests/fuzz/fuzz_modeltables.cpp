// Reads damaged side tables of the game's models: a file of the virtual
// colour table (6855), the propeller records (6851..6854) and the first
// aircraft's texture lists with their textures and palettes, taken from
// the sample pile's "modelres.res", either the input itself or that file
// with the input's (2-byte position, value) pairs written over it. It is
// opened over the pile's own model file (so its tables stand in for the
// pile's) and read as the game reads them: the colour table at start-up,
// the aircraft's models loaded with their lists and textures, a propeller
// record taken for the disc, and the aircraft, its interior and its ghost
// drawn with the disc at rest, turning and a blur. Refused tables end
// through the fatal route (caught here); nothing may fault.
// links: pelormodels
// pile: modelpile
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "dprop.h"
#include "flightinfo.h"
#include "fuzzfile.h"
#include "ltable.h"
#include "memall.h"
#include "models.h"
#include "qzbytes.h"
#include "res.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const char* const kModels = VELIVAR_GENPILE "/modelres.res";
const char* const kTables = "tables.res";
// The first aircraft's models: exterior, interior, wreck, ghost, second
// interior; their lists are 100 on.
constexpr int kAircraft[] = {6800, 6805, 6810, 6815, 6825};
constexpr int kProps[] = {6851, 6852, 6853, 6854};
constexpr int kW = 96, kH = 64;

Bytes base;
uint8_t pixels[kW * kH];
grs_canvas canvas;
grs_screen screen;

// The side tables of the pile's model file, as a file of their own.
void make_base() {
  const ResFileNum pile = ResOpenResFile(kModels, ROM_READ);
  if (pile < 0) abort();
  std::vector<std::pair<Id, Bytes>> tables;
  auto take = [&](Id id) {
    if (!ResInUse(id) || ResIsCompound(id)) return;
    Bytes b(ResSize(id));
    if (!ResExtractData(id, b.data())) abort();
    tables.push_back({id, b});
  };
  take(MODEL_VCOLOR_RES);
  for (int id : kProps) take(Id(id));
  for (int id : kAircraft) {
    const Id list = Id(id + MODEL_LIST_OFFSET);
    if (!ResInUse(list)) continue;
    take(list);
    const Bytes l = tables.back().second;
    for (size_t k = 0; k + 4 <= l.size(); k += 4) {
      const uint32_t t = GetLE32(&l[k]);
      if (t < MODEL_TEXTURE_FIRST || t >= MODEL_TEXTURE_FIRST + MODEL_TEXTURES) break;
      take(Id(t));
      take(Id(t + MODEL_PALETTE_OFFSET));
    }
  }
  ResCloseResFile(pile);
  const ResFileNum f = ResOpenResFile(kTables, ROM_CREATE);
  if (f < 0) abort();
  for (auto& [id, b] : tables) {
    void* block = MemAlloc(b.size() ? b.size() : 1);
    std::memcpy(block, b.data(), b.size());
    if (!ResMake(id, block, uint32_t(b.size()), 0, f, 0) || ResWrite(id) < 0) abort();
  }
  if (ResCloseResFile(f) != 0) abort();
  base = read_whole(kTables);
}

bool start() {
  char dir[] = "/tmp/fuzzmtabXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  make_base();
  uint8_t rgb[768] = {};
  for (int i = 1; i < 256; i++) {
    rgb[3 * i] = uint8_t(((i >> 5) & 7) * 36);
    rgb[3 * i + 1] = uint8_t(((i >> 2) & 7) * 36);
    rgb[3 * i + 2] = uint8_t((i & 3) * 85);
  }
  gr_set_pal(0, 256, rgb);
  if (gr_init_ipal() != 0 || gri_init() != 0) abort();
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&canvas, pixels, BMT_FLAT8, kW, kH);
  gr_set_canvas(&canvas);
  grd_screen = &screen;
  make_lighting_table_from_pal(rgb);
  g3_init(700, 1, 3, 2);
  return true;
}

void draw_all() {
  g3_start_frame_size(kW, kH, FIX_UNIT);
  const g3s_matrix view = {FIX_UNIT, 0, 0, 0, 0, FIX_UNIT, 0, FIX_UNIT, 0};
  const g3s_vector eye = {0, -12 * FIX_UNIT, FIX_UNIT};
  g3_set_view_matrix(FIX_UNIT, &eye, &view);
  const g3s_vector light = {FIX_UNIT / 2, -FIX_UNIT / 2, FIX_UNIT / 2};
  model_lighting_init(&light);
  // The disc at rest, turning slowly and a blur.
  for (double speed : {0.0, 0.05, 0.4}) {
    model_prop_speed = Fixpoint::from_double(speed);
    fbd_info.prop_speed = Fixpoint::from_double(speed);
    // Each in an object frame of its own, as the game draws them.
    const g3s_vector at = {0, 0, 0};
    for (int id : {6800, 6805, 6815, 6825}) {
      if (!g3_start_object(&at)) continue;
      if (id == 6815)
        model_draw(id, 0x18000);
      else
        model_aircraft_draw(id);
      g3_end_object();
    }
  }
  g3_end_frame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 2) return 0;
  put(kTables, input_file(data, size, base, 2));
  const ResFileNum pile = ResOpenResFile(kModels, ROM_READ);
  if (pile < 0) abort();
  const ResFileNum tables = ResOpenResFile(kTables, ROM_READ);
  guarded(model_init);
  guarded([] {
    for (int id : kAircraft) model_load(id);
  });
  // The propeller record of the input's choosing, locked while in use.
  const Id prop = Id(kProps[data[1] % 4]);
  const void* record = ResLockData(prop);
  guarded([&] {
    prop_record_set(record, record ? ResSize(prop) : 0);
    for (bool back : {false, true}) set_proptable(0x3000, back);
    draw_all();
  });
  prop_record_set(nullptr, 0);
  if (record) ResUnlockData(prop);
  guarded(model_term);
  if (tables >= 0) ResCloseResFile(tables);
  ResCloseResFile(pile);
  SetExitHook(nullptr);
  SetExitMessage(nullptr);
  return 0;
}
