/*
 * Turns plain descriptions of buildings, glyphs, text pages and textures into resource bytes, and
 * brings the libraries that read them up and down around each test. The byte makers share one
 * rule: numbers go low byte first, and doubles become 16.16 fixed point. A test hands its building
 * to open_location(), has it read, looks at the global fbo_building, and closes the location
 * before opening another. PileFront takes its buildings from files instead: visit() must have
 * loaded one before view() draws it, and object_pixels() compares two such drawings.
 */
#include "clubfix.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "2d.h"
#include "fbobuild.h"
#include "fboobj.h"
#include "fbopipe.h"
#include "ltable.h"
#include "models.h"
#include "nutxt.h"
#include "pelor.h"
#include "qzbytes.h"
#include "test_png.h"

// Rounds to the nearest 1/65536 instead of cutting: 0.55 is 36044.8 units and becomes 36045.
// Expected values made with fx() therefore round just as the stored ones do.
fix fx(double v) { return fix(std::lround(v * 65536.0)); }
double dbl(fix v) { return v / 65536.0; }

namespace {

struct Writer {
  Bytes b;
  std::vector<size_t> starts;
  // Notes the offset before appending, so starts holds the first byte of each field whatever its
  // size. Shifting the unsigned value also serves negative numbers: s16(-1) arrives as 0xFFFFFFFF
  // and leaves FF FF.
  void field(size_t n, uint32_t v) {
    starts.push_back(b.size());
    for (size_t i = 0; i < n; i++) b.push_back(uint8_t(v >> (8 * i)));
  }
  void s16(int v) { field(2, uint32_t(v)); }
  void s32(int32_t v) { field(4, uint32_t(v)); }
  void u8(int v) { field(1, uint32_t(v)); }
  void fixed(double v) { s32(fx(v)); }
};

Writer write(const BuildingSpec& s) {
  Writer w;
  w.fixed(s.x);
  w.fixed(s.y);
  w.fixed(s.z);
  w.s16(s.pitch);
  w.s16(s.bank);
  w.s16(s.heading);
  // -1000 stands for no override. Any other number, -1 included, is written as it is, while the
  // records that follow still come from the list, so a test can make the two disagree.
  w.s16(s.cube_count != -1000 ? s.cube_count : int(s.cubes.size()));
  for (const CubeSpec& c : s.cubes) {
    w.s32(c.x);
    w.s32(c.y);
    w.s32(c.z);
    w.s16(c.wall_count != -1000 ? c.wall_count : int(c.walls.size()));
    for (const WallSpec& wall : c.walls) {
      w.s16(wall.face);
      w.s16(wall.transparent);
      w.s16(wall.texture);
    }
    w.s16(c.object_count != -1000 ? c.object_count : int(c.objects.size()));
    for (const CubeObjectSpec& o : c.objects) {
      w.s16(o.model);
      w.fixed(o.x);
      w.fixed(o.y);
      w.fixed(o.z);
      w.s32(o.heading);
    }
  }
  w.fixed(s.paper_w);
  w.fixed(s.paper_h);
  for (const ObjectSpec& o : s.objects) {
    w.s16(o.kind);
    w.u8(o.placement);
    w.s32(o.id);
    // This byte has no member in ObjectSpec, but without it the position and what follows would
    // begin one byte early.
    w.u8(0);
    w.fixed(o.x);
    w.fixed(o.y);
    w.fixed(o.z);
    w.s16(o.heading);
    w.u8(o.lit);
    w.u8(o.linear);
    w.u8(o.extra);
    w.u8(o.selectable);
    w.u8(o.spin);
    w.fixed(o.scale);
  }
  // The marker sits where the kind of a further object would be. The bytes of after are appended
  // without field(), so they get no entry in starts.
  if (s.marker) w.s16(FBO_END);
  w.b.insert(w.b.end(), s.after.begin(), s.after.end());
  return w;
}

}  // namespace

Bytes building_bytes(const BuildingSpec& b) { return write(b).b; }
std::vector<size_t> building_field_starts(const BuildingSpec& b) { return write(b).starts; }

CubeSpec cube_at(int x, int y, const std::vector<uint16_t>& faces, uint16_t tex) {
  CubeSpec c{x, y, 0, {}, {}};
  for (uint16_t f : faces) c.walls.push_back({f, 0, tex});
  return c;
}

Bytes font_bytes(const std::vector<GlyphSpec>& glyphs) {
  Bytes b;
  for (const GlyphSpec& g : glyphs) {
    b.push_back(uint8_t(g.points.size()));
    b.push_back(uint8_t(g.lines.size()));
    // Nine zero bytes pad the two counts to an 11-byte header before the points. The counts are
    // single bytes, so a glyph holds at most 255 points and 255 lines.
    b.insert(b.end(), 9, 0);
    for (auto [x, y] : g.points)
      for (float v : {x, y}) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(bits >> (8 * i)));
      }
    for (auto [p, q] : g.lines) {
      b.push_back(uint8_t(p));
      b.push_back(uint8_t(q));
    }
  }
  return b;
}

Bytes text_bytes(const std::vector<TextLine>& lines, bool ended) {
  Bytes b = {0xAB, 0xCD};  // skipped
  for (const TextLine& l : lines) {
    for (double v : {l.width, l.height}) {
      const uint32_t f = uint32_t(fx(v));
      for (int i = 0; i < 4; i++) b.push_back(uint8_t(f >> (8 * i)));
    }
    b.insert(b.end(), l.text.begin(), l.text.end());
    b.push_back(0);
  }
  // Four FF bytes stand where the next line's width would begin, which is -1 as a signed 32-bit
  // number.
  if (ended) b.insert(b.end(), 4, 0xFF);
  return b;
}

Bytes square_bitmap(int log, uint8_t (*fill)(int x, int y)) {
  const int n = 1 << log;
  Bytes px(size_t(n) * n);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) px[size_t(y) * n + x] = fill(x, y);
  Bytes b = bitmap_bytes(n, n, px);
  b[14] = b[15] = uint8_t(log);
  return b;
}

Bytes flat_bitmap(int log, uint8_t colour) {
  const int n = 1 << log;
  Bytes b = bitmap_bytes(n, n, Bytes(size_t(n) * n, colour));
  b[14] = b[15] = uint8_t(log);
  return b;
}

void ClubTest::SetUp() {
  GameTest::SetUp();
  no_256 = 1;
  fbo_building_file = "fbo03res.res";
  ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
  model_init();
  tm_initialize();
  reset_text();
  for (const Letter*& l : alpha) l = nullptr;
}

void ClubTest::TearDown() {
  // Destroying comes first because it gives back the texture locks through the wall records;
  // blanking the building before that would lose them.
  destroy_bsp_building(&fbo_building);
  fbo_building = FboBuilding{};
  num_fbo_objects = 0;
  model_term();
  fbo_shutdown_canvases();
  screen.reset();
  g3_shutdown();
  GameTest::TearDown();
}

void ClubTest::open_location(const BuildingSpec& b, ResPile pile) {
  pile.plain(FBO_BUILDING_RES, building_bytes(b));
  location_file_ = pile.open("fbo03res.res");
  ASSERT_GE(location_file_, 0);
}

void ClubTest::close_location() {
  destroy_bsp_building(&fbo_building);
  fbo_building = FboBuilding{};
  tm_initialize();
  reset_text();
  if (location_file_ >= 0) ResCloseResFile(location_file_);
  location_file_ = -1;
}

void ClubTest::open_font(const std::vector<GlyphSpec>& glyphs) {
  // Written and closed: the lettering opens it for itself.
  ResPile font;
  font.plain(NUTXT_FONT_RES, font_bytes(glyphs));
  const int f = font.open("fontres.res");
  ASSERT_GE(f, 0);
  ResCloseResFile(f);
}

std::string ClubTest::read_fatal() {
  return fatal_message([] { read_bsp_building(FBO_BUILDING_RES); });
}

void ClubTest::start_drawing(int mode) {
  screen = std::make_unique<TestScreen>(2);
  palette.assign(768, 0);
  // Splits the index into 3, 3 and 2 bits for the three components: 37 gives 1, 1 and 1, stored as
  // 36, 36 and 85. Entry 0 stays black.
  for (int i = 1; i < 256; i++) {
    palette[3 * i] = uint8_t(((i >> 5) & 7) * 36);
    palette[3 * i + 1] = uint8_t(((i >> 2) & 7) * 36);
    palette[3 * i + 2] = uint8_t((i & 3) * 85);
  }
  gr_set_pal(0, 256, palette.data());
  make_lighting_table_from_pal(palette.data());
  grd_screen->ltab = current_dither_table;
  fbo_lighting_init(nullptr);
  visible_screen = 0;
  fbo_setup_canvases(uint8_t(mode));
}

void PileFront::SetUp() {
  ClubTest::SetUp();
  ResAddSearchPath(VELIVAR_GENPILE);
  models_ = ResOpenResFile(VELIVAR_GENPILE "/modelres.res", ROM_READ);
  terr4_ = ResOpenResFile(VELIVAR_GENPILE "/terr4.res", ROM_READ);
  ASSERT_GE(models_, 0);
  ASSERT_GE(terr4_, 0);
  screen = std::make_unique<TestScreen>(2);
  // The front end's palette with colour 0 black, its inverse and the
  // location's lighting table, as a visit sets them up.
  const uint8_t* pal = static_cast<const uint8_t*>(ResLockData(155));
  ASSERT_NE(pal, nullptr);
  ASSERT_EQ(ResSize(155), 768u);
  palette.assign(pal, pal + 768);
  ResUnlockData(155);
  ASSERT_EQ(palette[0] | palette[1] | palette[2], 0);
  gr_set_pal(0, 256, palette.data());
  ASSERT_EQ(gr_init_ipal(), 0);
  ASSERT_EQ(ResSize(160), 32768u);
  ASSERT_NE(ResExtractData(160, grd_ipal), nullptr);
  pal_data = palette.data();
  pal_once = 0;
  set_pal_once();
  // ClubTest::SetUp() started the models before modelres.res was open, so they are started afresh
  // here.
  model_term();
  model_init();
  init_nutxt();
}

void PileFront::TearDown() {
  close_file();
  // pal_data points into this fixture's palette, so it must not outlive it.
  pal_data = nullptr;
  gr_free_ipal();
  ClubTest::TearDown();
}

void PileFront::visit(int location) {
  close_file();
  char name[64];
  // The number in the name is octal: location 3 opens fbo03res.res, location 9 opens fbo11res.res.
  std::snprintf(name, sizeof name, VELIVAR_GENPILE "/fbo%o%ores.res", location / 8, location % 8);
  fbo_ = ResOpenResFile(name, ROM_READ);
  ASSERT_GE(fbo_, 0) << name;
  load_lighting_table(6700 + 2 * location);
  // The dithered shades alternate polygon by polygon: pictures compared
  // with one another are drawn without.
  gr_disable_dither();
  grd_screen->ltab = current_dither_table;
  fbo_lighting_init(nullptr);
  tm_initialize();
  reset_text();
  ASSERT_EQ(read_fatal(), "");
}

void PileFront::close_file() {
  destroy_bsp_building(&fbo_building);
  fbo_building = FboBuilding{};
  if (fbo_ >= 0) ResCloseResFile(fbo_);
  fbo_ = -1;
}

std::vector<uint8_t> PileFront::view(double x, double y, double z, fixang heading, fixang pitch, uint8_t fill) {
  viewer_position = {fx(x), fx(y), fx(z)};
  viewer_orientation = {pitch, 0, heading};
  grs_bitmap& bm = off_screen_view_canvas->bm;
  // Filled row by row, since the distance between rows need not equal the width. Pixels the
  // renderer leaves alone keep the fill value.
  for (int r = 0; r < bm.h; r++) std::memset(bm.bits + r * bm.row, fill, size_t(bm.w));
  model_fan_angle = 0x1234;  // the fan turns with every picture: not between these
  pipe_render();
  std::vector<uint8_t> v;
  for (int r = 0; r < bm.h; r++) v.insert(v.end(), bm.bits + r * bm.row, bm.bits + r * bm.row + bm.w);
  return v;
}

std::vector<int> PileFront::object_pixels(int i, const std::function<std::vector<uint8_t>()>& draw) {
  const std::vector<uint8_t> with = draw();
  FboObject& o = objects[i];
  const FboObject kept = o;
  o.kind = FBO_HIDDEN;
  const std::vector<uint8_t> without = draw();
  // The whole record goes back, not just its kind. Each index returned counts along the rows of
  // the picture: in a 320-wide one, 645 is column 5 of row 2.
  o = kept;
  std::vector<int> at;
  for (size_t k = 0; k < with.size(); k++)
    if (with[k] != without[k]) at.push_back(int(k));
  return at;
}

void PileFront::picture(const char* name) { write_canvas_png(name, off_screen_view_canvas, palette.data()); }
