// Reads damaged clubhouses: a location file whose building (resource 20)
// or whose font and text page are made of the input, either the input
// itself or a building, font and page made here with the input's (2-byte
// position, value) pairs written over them. The building is read and,
// when the reader takes it, drawn from its start and from every cell; the
// font is read and the page laid out. Format faults end through the fatal
// route (caught here); nothing may fault.
// links: clubhouse
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "2d.h"
#include "3d.h"
#include "exitmsg.h"
#include "fbobuild.h"
#include "fbopipe.h"
#include "fuzzfile.h"
#include "memall.h"
#include "models.h"
#include "nutxt.h"
#include "pelor.h"
#include "res.h"

namespace {

typedef std::vector<uint8_t> Bytes;

struct Writer {
  Bytes b;
  void n(int bytes, int64_t v) {
    for (int i = 0; i < bytes; i++) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
  }
  void fixed(double v) { n(4, int64_t(v * 65536)); }
};

// Two cubes with walls of every face, a cube object, a model, a text page
// and a kind that is neither.
Bytes base_building() {
  Writer w;
  w.fixed(1.5), w.fixed(1.5), w.fixed(0.5), w.n(2, 0), w.n(2, 0), w.n(2, 0x2000);
  w.n(2, 2);
  for (int c = 0; c < 2; c++) {
    w.n(4, 1 + c), w.n(4, 1), w.n(4, 0);
    w.n(2, 5);
    for (int f = 0; f < 5; f++) w.n(2, (f + c) % 6), w.n(2, f & 1), w.n(2, 5000);
    w.n(2, 1), w.n(2, 6830), w.fixed(1.5), w.fixed(1.5), w.fixed(0), w.n(4, 0);
  }
  w.fixed(0.5), w.fixed(0.4);
  const int kinds[3] = {FBO_MODEL, FBO_TEXT, 7};
  for (int k = 0; k < 3; k++) {
    w.n(2, kinds[k]), w.n(1, k == 0 ? FBO_PITCHED : 0), w.n(4, k == 1 ? 10400 : 6830), w.n(1, 0);
    w.fixed(1.3 + 0.3 * k), w.fixed(1.6), w.fixed(0.5), w.n(2, 0x4000 * k);
    w.n(1, 1), w.n(1, k & 1), w.n(1, 1), w.n(1, 1), w.n(1, 1), w.fixed(0.5);
  }
  w.n(2, FBO_END);
  return w.b;
}

Bytes base_font() {
  Bytes b;
  for (const char* c = font_characters; *c && c < font_characters + 8; c++) {
    const float pts[3][2] = {{0, 0}, {0.5f, 1}, {0.25f, 0.5f}};
    b.insert(b.end(), {3, 2, uint8_t(*c), 0, 0, 0, 0, 0, 0, 0, 0});
    for (auto& p : pts)
      for (float v : p) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(bits >> (8 * i)));
      }
    b.insert(b.end(), {0, 1, 1, 2});
  }
  return b;
}

Bytes base_text() {
  Writer w;
  w.n(2, 0);
  for (const char* line : {"ABC DEF", "Hg"}) {
    w.fixed(0.2), w.fixed(0.3);
    for (const char* c = line; *c; c++) w.n(1, *c);
    w.n(1, 0);
  }
  w.n(4, -1);
  return w.b;
}

Bytes wall() {
  Bytes b(16 + 8 * 8, 9);
  b[4] = BMT_FLAT8;
  b[8] = b[10] = b[12] = 8;
  b[14] = b[15] = 3;
  b[0] = b[1] = b[2] = b[3] = b[5] = b[6] = b[7] = b[9] = b[11] = b[13] = 0;
  return b;
}

Bytes building_seed, font_seed, text_seed;
uint8_t pixels[80 * 60];
grs_canvas view;

void write_file(const char* name, const std::vector<std::pair<int, Bytes>>& resources) {
  const int f = ResOpenResFile(name, ROM_CREATE);
  if (f < 0) abort();
  for (const auto& [id, bytes] : resources) {
    void* block = MemAlloc(bytes.size() ? bytes.size() : 1);
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(block));
    if (!ResMake(Id(id), block, uint32_t(bytes.size()), 0, f, 0) || ResWrite(Id(id)) < 0) abort();
  }
  if (ResCloseResFile(f) != 0) abort();
}

bool start() {
  char dir[] = "/tmp/fuzzfboXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  ResStartup();
  ResSetMemoryCap(64u << 20);
  gri_init();
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&view, pixels, BMT_FLAT8, 80, 60);
  off_screen_view_canvas = &view;
  viewx = 80;
  viewy = 60;
  g3_init(700, 1, 3, 2);
  model_init();
  no_256 = 1;
  building_seed = base_building();
  font_seed = base_font();
  text_seed = base_text();
  return true;
}

// Whatever a fatal error left locked.
void unlock_everything() {
  for (unsigned id = ID_MIN; id <= resDescMax; id++)
    while (gResDesc[id].lock) ResUnlockData(Id(id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  (void)started;
  if (size < 2) return 0;
  const bool font_case = data[1] & 1;
  const Bytes input = input_file(data, size, font_case ? font_seed : building_seed, 2);
  write_file("fontres.res", {{NUTXT_FONT_RES, font_case ? input : font_seed}});
  write_file("fbo03res.res", {{FBO_BUILDING_RES, font_case ? building_seed : input},
                              {10400, font_case ? input_file(data, size, text_seed, 2) : text_seed},
                              {5049, wall()}});
  const int f = ResOpenResFile("fbo03res.res", ROM_READ);
  if (f < 0) abort();
  tm_initialize();
  reset_text();
  guarded(init_nutxt);
  FboBuilding* b = nullptr;
  guarded([&] { b = read_bsp_building(FBO_BUILDING_RES); });
  if (b) {
    for (int k = -1; k < PIPE_GRID * PIPE_GRID; k++) {
      if (k >= 0) viewer_position = {fix_from_int(k % 5) + 0x8000, fix_from_int(k / 5) + 0x8000, 0x8000};
      viewer_orientation.rot_z = fixang(k * 0x2345);
      guarded(pipe_render);
    }
  }
  // The page alone, laid out into the lists and into a bitmap.
  if (font_case) {
    static const g3s_vector corners[4] = {{0, 0, 0}, {FIX_UNIT, 0, 0}, {FIX_UNIT, FIX_UNIT, 0}, {0, FIX_UNIT, 0}};
    guarded([] {
      reset_text();
      TextStuff* page = nullptr;
      tm_initialize();
      tm_get_bitmaps(10400, &page, corners);
    });
  }
  destroy_bsp_building(&fbo_building);
  fbo_building = FboBuilding{};
  unlock_everything();
  ResCloseResFile(f);
  return 0;
}
