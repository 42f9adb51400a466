// The 3D cockpit over a test display at 320 x 200 and resources made here:
// a bad aircraft type refused before anything is read; the 3D library set
// up as the head's camera sees; the interior drawn from the head, detailed
// or plain by the model-detail preference from the next frame on; the
// needles drawn into the interior texture and the faces put back; the
// full-screen dials over the interior in the same frame; the sun in the
// aircraft's axes; and without the texture, the interior alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "3d.h"
#include "aircraftstate.h"
#include "cokfix.h"
#include "cokpit3d.h"
#include "dialdrv.h"
#include "dials_fixture.h"
#include "ltable.h"
#include "memprefs.h"
#include "modelbuild.h"
#include "models.h"
#include "prefs.h"
#include "sun.h"
#include "window.h"

namespace {

using modelbuild::Model;
using modelbuild::Paint;

constexpr int kW = 320, kH = 200;
constexpr int kTexW = 128, kTexH = 32;
constexpr uint8_t kBackground = 5, kTexFace = 9, kTexPanel = 40, kPlain = 77, kFsFace = 150;

Fixpoint F(double v) { return Fixpoint::from_double(v); }
QVec3 V(double x, double y, double z) { return QVec3(F(x), F(y), F(z)); }

Bytes display_palette() {
  Bytes p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = uint8_t((i & 7) << 5 | 16);
    p[3 * i + 1] = uint8_t(((i >> 3) & 7) << 5 | 16);
    p[3 * i + 2] = uint8_t((i >> 6) << 6 | 16);
  }
  return p;
}

// Texture rectangle item i: 16 x 16 at 4 + 24 i across.
ImageExtent texture_rect(int item) { return ImageExtent(4 + 24 * item, 8, 16, 16); }

Bytes texture() {
  Bytes px(size_t(kTexW) * kTexH, kTexPanel);
  for (int i = 0; i < 5; i++) {
    const ImageExtent e = texture_rect(i);
    for (int y = e.y; y < e.y + e.height; y++)
      for (int x = e.x; x < e.x + e.width; x++) px[size_t(y) * kTexW + x] = kTexFace;
  }
  Bytes b = bitmap_bytes(kTexW, kTexH, px);
  b[14] = 7;  // 128 = 2^7
  b[15] = 5;
  return b;
}

// The interiors, in the builder's axes (x right, y ahead, z up) and
// turned into the aircraft's: the detailed one a textured panel across the
// view 1.2 m ahead of the eye, the plain one a panel of one colour on the
// right half only.
Bytes detailed_interior() {
  Model m;
  m.face({{-0.6, 1.0, 0.5}, {0.6, 1.0, 0.5}, {0.6, 1.0, -0.1}, {-0.6, 1.0, -0.1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {0, -1, 0}, Paint::texture(0));
  return m.build(Model::Axes::BODY);
}
Bytes plain_interior() {
  Model m;
  m.face({{0.1, 1.0, 0.5}, {0.6, 1.0, 0.5}, {0.6, 1.0, -0.1}, {0.1, 1.0, -0.1}}, {0, -1, 0}, Paint::color(kPlain));
  return m.build(Model::Axes::BODY);
}

Bytes list(std::vector<uint32_t> ids) {
  Bytes b;
  ids.push_back(0);
  for (uint32_t id : ids)
    for (int k = 0; k < 4; k++) b.push_back(uint8_t(id >> (8 * k)));
  return b;
}

// A square dial picture of one colour inside its circle, colour 0 outside.
Bytes fs_pixels(int side) {
  Bytes px(size_t(side) * side, 0);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++)
      if (std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) < side / 2.0) px[size_t(y) * side + x] = kFsFace;
  return px;
}

class Virtual : public CokpitTest {
 protected:
  MemoryPrefs prefs;
  SceneSpy scene;
  Bytes palette = display_palette();

  void SetUp() override {
    CokpitTest::SetUp();
    StartScreen(1);
    gr_set_pal(0, 256, palette.data());
    ASSERT_EQ(gr_init_ipal(), 0);
    make_lighting_table_from_pal(palette.data());
    ASSERT_EQ(g3_init(700, 1, 3, 2), 700);
    prefs_forget();
    pref_set_defaults(&prefs.e);
    set_pref_store(&prefs);
    use_prefs(&prefs.e);
    reset_instruments();
    aircraft_orientation = IdentityMatrix33();
    sun_vec_unit = V(0, 0, 1);
    cokpit_fullscreen_dials = 0;
    use_aircraft = 0;
  }
  void TearDown() override {
    model_term();
    g3_shutdown();
    set_pref_store(nullptr);
    prefs_forget();
    cokpit_fullscreen_dials = 0;
    gr_free_ipal();
    CokpitTest::TearDown();
  }

  // Every resource the cockpit reads for aircraft 0 at 320 x 200, less the
  // texture when asked.
  void write_pile(bool with_texture = true) {
    const int side = 24;
    const Bytes face = fs_pixels(side);
    const Bytes record = palette_record(0, palette);
    const uint32_t record_at = first_item_offset(4) + 28 + uint32_t(face.size());
    std::vector<Bytes> rects3d;
    for (int i = 0; i < 5; i++) {
      const ImageExtent e = texture_rect(i);
      rects3d.push_back(rect_item(e.x, e.y, e.x + e.width, e.y + e.height));
    }
    ResPile pile;
    pile.compound(10151, tagged_layout(0))
        .compound(10131, {frame_item(side, side, face, 0, 0, record_at, record), frame_item(side, side, face),
                          frame_item(side, side, face), frame_item(side, side, face)})
        // Airspeed over the middle of the view, the others in the corners.
        .compound(10191, {rect_item(148, 88, 172, 112), rect_item(296, 0, 320, 24), rect_item(0, 176, 24, 200),
                          rect_item(296, 176, 320, 200)})
        .compound(10040, rects3d)
        .compound(6805, {detailed_interior()})
        .compound(6825, {plain_interior()})
        .plain(6905, list({7005}))
        .plain(7205, palette);
    if (with_texture) pile.plain(7005, texture());
    ASSERT_GE(pile.open("cokres.res"), 0);
    model_init();
    ASSERT_EQ(model_load(6805), 0);
    ASSERT_EQ(model_load(6825), 0);
  }
  std::unique_ptr<Cokpit3D> build(int aircraft = 0) {
    return std::make_unique<Cokpit3D>(1, scr, &scene, 0, aircraft, nullptr, nullptr);
  }
  // One frame's extras over a cleared world picture.
  grs_canvas* draw(Cokpit3D& c) {
    c.frame_start();
    grs_canvas* w = c.window->canvas();
    for (int y = 0; y < w->bm.h; y++) memset(w->bm.bits + size_t(y) * w->bm.row, kBackground, size_t(w->bm.w));
    c.render_cokpit_stuff();
    return w;
  }
  static uint8_t at(const grs_canvas* w, int x, int y) { return w->bm.bits[size_t(y) * w->bm.row + x]; }
  // Where a point of the aircraft's axes lands seen from the head.
  static ImageCoOrd seen(const QVec3& head, const Matrix33& orientation, const QVec3& p) {
    const QVec3 eye = head + V(0.2, 0, 0.2);
    MinusXAxisCamera cam(ImageCoOrd(kW, kH), Cokpit3D::cokpit_zoom, Fixpoint::from_raw(grd_cap->aspect),
                         Transform(orientation, eye).inverse());
    const SubPixelImageCoOrd s = cam.project(cam.top->transform_point(p));
    return ImageCoOrd(s.x.raw() >> 16, s.y.raw() >> 16);
  }
  Bytes texture_now() const {
    const grs_bitmap* bm = model_texture(7005);
    return bm ? Bytes(bm->bits, bm->bits + size_t(kTexW) * kTexH) : Bytes();
  }
};

TEST_F(Virtual, ABadAircraftTypeEndsTheGameBeforeAnythingIsRead) {
  // Nothing at all to read: any read would end the game otherwise.
  for (int bad : {5, -1}) {
    const std::string m = fatal_message([&] { build(bad); });
    EXPECT_NE(m.find("Cokpit3D(): bad airplane number\n"), std::string::npos) << m;
    EXPECT_EQ(m.find("layout"), std::string::npos) << m;
  }
}

// The 3D library sees what the head's camera sees: a point of the
// aircraft's axes lands on the same pixel.
TEST_F(Virtual, TheRendererSeesAsTheCamera) {
  MemCanvas canvas(kW, kH);
  const double a = 0.4;
  const Matrix33 turned(V(std::cos(a), -std::sin(a), 0), V(std::sin(a), std::cos(a), 0), V(0, 0, 1));
  for (const Matrix33& o : {Matrix33(IdentityMatrix33()), turned}) {
    const QVec3 head = V(0.05, -0.1, 0.03);
    MinusXAxisCamera cam(ImageCoOrd(kW, kH), Cokpit3D::cokpit_zoom, Fixpoint::from_raw(grd_cap->aspect),
                         Transform(o, head).inverse());
    Icky3DRenderer r(cam, &canvas.canvas);
    for (const QVec3& p : {V(-3, 0, 0), V(-3, 0.5, 0.3), V(-2, -0.8, -0.4), V(-5, 1, 1)}) {
      const QVec3 c = cam.top->transform_point(p);
      const SubPixelImageCoOrd want = cam.project(c);
      const g3s_vector v = {p.x.raw(), p.y.raw(), p.z.raw()};
      g3s_point* pt = g3_transform_point(&v);
      ASSERT_NE(pt, nullptr);
      ASSERT_TRUE(g3_project_point(pt));
      EXPECT_NEAR(pt->sx / 65536.0, want.x.to_double(), 1.0);
      EXPECT_NEAR(pt->sy / 65536.0, want.y.to_double(), 1.0);
      g3_free_point(pt);
    }
  }
}

TEST_F(Virtual, TheInteriorIsDrawnFromTheHeadAndTheCameraFollowsIt) {
  write_pile();
  auto c = build();
  EXPECT_EQ(c->do_head_motion(), 1);
  EXPECT_EQ(c->get_judge_comment_window(), c->window);
  EXPECT_EQ(c->get_judge_window(), nullptr);
  EXPECT_EQ(c->get_sequence_window(), nullptr);
  // Straight ahead the panel covers the middle of the view.
  const ImageCoOrd mid = seen(V(0, 0, 0), IdentityMatrix33(), V(-1.2, 0, 0.2));
  EXPECT_NEAR(mid.x, kW / 2, 1);
  EXPECT_NEAR(mid.y, kH / 2, 1);
  grs_canvas* w = draw(*c);
  EXPECT_NE(at(w, mid.x, mid.y), kBackground);
  c->frame_end();
  // The head turned to the left: the panel's left edge comes toward the
  // middle, and the view beyond it is open.
  const double a = 0.35;
  const Matrix33 left(V(std::cos(a), std::sin(a), 0), V(-std::sin(a), std::cos(a), 0), V(0, 0, 1));
  c->set_head(V(0, 0, 0), left);
  EXPECT_EQ(c->head_orientation.m[1][0], left.m[1][0]);
  const ImageCoOrd edge = seen(V(0, 0, 0), left, V(-1.2, -0.6, 0.2));
  const ImageCoOrd beyond = seen(V(0, 0, 0), left, V(-1.2, -0.75, 0.2));
  EXPECT_GT(edge.x, seen(V(0, 0, 0), IdentityMatrix33(), V(-1.2, -0.6, 0.2)).x + 40);
  ASSERT_GE(beyond.x, 0);
  w = draw(*c);
  EXPECT_NE(at(w, edge.x + 3, edge.y), kBackground);
  EXPECT_EQ(at(w, beyond.x, beyond.y), kBackground);
  c->frame_end();
}

TEST_F(Virtual, TheModelDetailPreferenceSwitchesTheInteriorFromTheNextFrame) {
  write_pile();
  auto c = build();
  // The left half is the detailed panel's only.
  const ImageCoOrd left = seen(V(0, 0, 0), IdentityMatrix33(), V(-1.2, -0.3, 0.2));
  const ImageCoOrd right = seen(V(0, 0, 0), IdentityMatrix33(), V(-1.2, 0.3, 0.2));
  ASSERT_NE(get_pref(Pref::model_detail), 0);
  EXPECT_EQ(c->interior_model(), 6805);
  grs_canvas* w = draw(*c);
  EXPECT_NE(at(w, left.x, left.y), kBackground);
  EXPECT_NE(at(w, right.x, right.y), kBackground);
  c->frame_end();
  set_pref_func(Pref::model_detail, 0, true);
  EXPECT_EQ(c->interior_model(), 6825);
  w = draw(*c);
  EXPECT_EQ(at(w, left.x, left.y), kBackground);
  EXPECT_NE(at(w, right.x, right.y), kBackground);
  c->frame_end();
  set_pref_func(Pref::model_detail, 2, true);
  w = draw(*c);
  EXPECT_NE(at(w, left.x, left.y), kBackground);
  c->frame_end();
}

TEST_F(Virtual, TheNeedlesGoIntoTheTextureAndTheFacesComeBack) {
  write_pile();
  const Bytes before = texture_now();
  ASSERT_EQ(before.size(), size_t(kTexW) * kTexH);
  auto inside_any = [](int x, int y) {
    for (int i = 0; i < 5; i++) {
      const ImageExtent e = texture_rect(i);
      if (x >= e.x && x < e.x + e.width && y >= e.y && y < e.y + e.height) return true;
    }
    return false;
  };
  auto rect_bytes = [](const Bytes& t, const ImageExtent& e) {
    Bytes out;
    for (int y = e.y; y < e.y + e.height; y++)
      for (int x = e.x; x < e.x + e.width; x++) out.push_back(t[size_t(y) * kTexW + x]);
    return out;
  };
  {
    auto c = build();
    ASSERT_NE(c->texture, nullptr);
    EXPECT_EQ(c->texture_bm.bits, model_texture(7005)->bits);
    // Aircraft 0 takes its airspeed from item 1.
    const ImageExtent airspeed = texture_rect(1);
    EXPECT_EQ(c->rects[C3_AIRSPEED], airspeed);
    EXPECT_EQ(c->rects[C3_FIFTH], texture_rect(4));
    show_airspeed_kts(60);
    draw(*c);
    c->frame_end();
    const Bytes slow = texture_now();
    show_airspeed_kts(140);
    draw(*c);
    c->frame_end();
    const Bytes fast = texture_now();
    EXPECT_NE(rect_bytes(slow, airspeed), rect_bytes(before, airspeed));
    EXPECT_NE(rect_bytes(fast, airspeed), rect_bytes(slow, airspeed));
    EXPECT_EQ(rect_bytes(fast, texture_rect(0)), rect_bytes(slow, texture_rect(0)));  // the altimeter stood
    int outside = 0;
    for (int y = 0; y < kTexH; y++)
      for (int x = 0; x < kTexW; x++)
        if (!inside_any(x, y)) outside += fast[size_t(y) * kTexW + x] != before[size_t(y) * kTexW + x];
    EXPECT_EQ(outside, 0);
  }
  EXPECT_EQ(texture_now(), before);
  // The texture is the model's again; the dial pictures are let go.
  EXPECT_EQ(gResDesc[7005].lock, 1);
  EXPECT_EQ(gResDesc[10131].lock, 0);
}

TEST_F(Virtual, TheFullScreenDialsLieOverTheInteriorInTheSameFrame) {
  write_pile();
  auto c = build();
  // The airspeed's picture lies over the middle of the panel.
  grs_canvas* w = draw(*c);
  const uint8_t face_spot = at(w, 154, 104), corner = at(w, 149, 89);
  EXPECT_NE(face_spot, kBackground);
  EXPECT_NE(face_spot, kFsFace);
  c->frame_end();
  cokpit_fullscreen_dials = 1;
  w = draw(*c);
  EXPECT_EQ(at(w, 154, 104), kFsFace);
  EXPECT_EQ(at(w, 149, 89), corner);  // the picture's colour 0 shows the interior
  c->frame_end();
  cokpit_fullscreen_dials = 0;
  w = draw(*c);
  EXPECT_EQ(at(w, 154, 104), face_spot);
  c->frame_end();
}

TEST_F(Virtual, TheSunLightsTheInteriorInTheAircraftsAxes) {
  write_pile();
  auto c = build();
  const double a = 0.6;
  aircraft_orientation = Matrix33(V(1, 0, 0), V(0, std::cos(a), std::sin(a)), V(0, -std::sin(a), std::cos(a)));
  sun_vec_unit = V(0, 0, 1);
  draw(*c);
  c->frame_end();
  // The sun overhead, seen from an aircraft banked by a: the third row.
  const g3s_vector& l = g3d_light_state.light_source;
  EXPECT_NEAR(l.x / 65536.0, 0, 1e-3);
  EXPECT_NEAR(l.y / 65536.0, std::sin(a), 1e-3);
  EXPECT_NEAR(l.z / 65536.0, std::cos(a), 1e-3);
  EXPECT_EQ(g3d_light_state.light_flags, 0);  // off again after the interior
}

TEST_F(Virtual, WithoutItsTextureTheInteriorHasNoLiveInstruments) {
  write_pile(false);
  auto c = build();
  EXPECT_EQ(c->texture, nullptr);
  show_airspeed_kts(120);
  grs_canvas* w = draw(*c);
  const ImageCoOrd mid = seen(V(0, 0, 0), IdentityMatrix33(), V(-1.2, 0, 0.2));
  EXPECT_NE(at(w, mid.x, mid.y), kBackground);
  c->frame_end();
}

}  // namespace
