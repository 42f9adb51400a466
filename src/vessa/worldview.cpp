/*
 * Draws a 3D world into one or more screen windows, each paired by index with a camera and a
 * renderer. A layout's constructor adds its windows, notes the slot of the first one, adds one
 * camera per window in the same order and gives the world a width for its view scale. At each
 * frame render turns the eye and orientation into one transform, sets the cameras of the visible
 * windows from it and passes windows and renderers to the world. The centred layout can replace
 * its window, camera and renderer in place when its size changes, and the triple layout can also
 * draw separate models into its side windows.
 */
#include "worldview.h"

#include "2d.h"
#include "3d.h"
#include "dbg.h"
#include "g3light.h"

namespace {
// Passed as the aspect argument of the screen base by the layouts that keep the display's own
// aspect.
constexpr Fixpoint kZero = Fixpoint::from_raw(0);

// Callers return straight after this call, so their state stays consistent even if the flush comes
// back.
void fatal(const char* text) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << text;
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}

// Takes the world as a parameter because it runs in the initialiser of the virtual base, before
// the world member is set. A null world gives a null palette.
Palette* palette_of(WorldScene* world) { return world ? world->screen_palette() : nullptr; }

void set_view_scale(WorldScene* world, int a, int b) {
  if (world) world->set_view_scale(a, b);
}
}  // namespace

// --- WorldView

WorldView::WorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      world(w),
      fuzz(f),
      first_window(0),
      camera_count(0),
      cameras{},
      renderers{},
      view_zoom(Fixpoint::from_raw(0x18000)) {}

// Renderers go first because each was built on a reference to its camera.
WorldView::~WorldView() {
  for (int i = 0; i < camera_count; i++) delete renderers[i];
  for (int i = 0; i < camera_count; i++) delete cameras[i];
}

int WorldView::add_camera(Camera* camera) {
  // Tested before the write: with eight cameras the next index would be 8, one past the end of
  // both arrays.
  if (camera_count == MAX_CAMERAS) {
    fatal("Can't add any more cameras to WorldView");
    return -1;
  }
  cameras[camera_count] = camera;
  renderers[camera_count] = new Renderer(*camera);
  return camera_count++;
}

// The caller owns the result and passes it to add_camera or stores it in a camera slot. The
// identity transform only serves until render sets the real one.
Camera* WorldView::forward_camera(Window* w) {
  ImageCoOrd size;
  return new MinusXAxisCamera(w->size(size), view_zoom, aspect, IdentityTransform());
}

// The translation is the right-hand factor, so it acts first. With the eye at (10, 0, 0), the
// point (12, 0, 0) becomes the offset (2, 0, 0) and is then rotated; in the other order the eye
// would be subtracted in the wrong axes.
void WorldView::render(const QVec3& eye, const Matrix33& orientation) {
  // The orientation is a rotation, so its inverse is its transpose: a world
  // point p goes to R^T (p - eye).
  const Transform view = Transform(orientation.transpose()) * TranslationTransform(-eye);
  for (int i = 0; i < camera_count; i++) {
    // Holds only if a layout's windows occupy consecutive slots from first_window, in the order of
    // their cameras.
    Window* w = windows[first_window + i];
    if (!w || !w->visible) continue;  // a hidden window's camera keeps its last setting
    ImageCoOrd size;
    cameras[i]->set_view(w->size(size), view_zoom, aspect, view);
  }
  // The window array is shifted by first_window so that one index serves both it and the
  // renderers. Without a world the cameras are still set but nothing is drawn.
  if (world) world->render(this, eye, orientation, view, camera_count, windows + first_window, renderers);
}

Window* WorldView::main_window() { return camera_count ? windows[first_window] : nullptr; }

// --- TripleWorldView

TripleWorldView::TripleWorldView(grs_screen* screen, WorldScene* w, int f, const ImageExtent& main_rect,
                                 const ImageExtent& left_rect, const ImageExtent& right_rect, long a, long b,
                                 ModelCall load, ModelCall unload, ModelCall draw, Overlay* overlay,
                                 void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      WorldView(screen, w, f, overlay, callback),
      main(nullptr),
      left(nullptr),
      right(nullptr),
      show_models(0),
      model_a(a),
      model_b(b),
      load_model(load),
      unload_model(unload),
      draw_model(draw) {
  set_view_scale(world, main_rect.width, fuzz);
  ImageCoOrd size;

  main = new FastBitmapWindow(this, main_rect);
  // The main window must be added first: the left and right windows are expected in the two slots
  // after it, matching cameras 1 and 2.
  first_window = AddWindow(main);
  main->visible = 1;
  add_camera(forward_camera(main));

  left = new FastBitmapWindow(this, left_rect);
  AddWindow(left);
  left->visible = 1;
  add_camera(new MinusYAxisCamera(left->size(size), view_zoom, aspect, IdentityTransform()));
  if (model_a && load_model) load_model(model_a);

  right = new FastBitmapWindow(this, right_rect);
  AddWindow(right);
  right->visible = 1;
  add_camera(new YAxisCamera(right->size(size), view_zoom, aspect, IdentityTransform()));
  // A model shared by both sides is loaded once: with both handles 7, only the call for the left
  // side runs. The destructor makes the same comparison, so loads and unloads stay paired.
  if (model_b != model_a && load_model) load_model(model_b);
}

TripleWorldView::~TripleWorldView() {
  if (model_a && unload_model) unload_model(model_a);
  if (model_b != model_a && unload_model) unload_model(model_b);
}

void TripleWorldView::set_side_windows_full(int full) {
  // The qualified name reaches the field in Window, which the fast() method of FastBitmapWindow
  // hides. The sense is inverted: full 0 stores 1, any other value stores 0.
  left->Window::fast = right->Window::fast = full == 0 ? 1 : 0;
}

// Reading the left window is enough as long as both flags are changed through
// set_side_windows_full, which writes them together.
int TripleWorldView::side_windows_full() { return left->Window::fast == 0; }

void TripleWorldView::draw_side_models(const Matrix33& orientation) {
  if (!show_models || !draw_model) return;
  // Eye and object both sit at the origin, so only the orientation affects how a side model
  // appears.
  const g3s_vector zero = {0, 0, 0};
  for (int side = 0; side < 2; side++) {
    const long model = side == 0 ? model_a : model_b;
    if (!model) continue;
    FastBitmapWindow* w = side == 0 ? left : right;
    // The left window looks the other way: the first two entries of each
    // row change sign.
    const fix s = side == 0 ? -1 : 1;
    g3s_matrix m;
    // Fills the matrix as nine consecutive elements starting at m0, row by row: row 1 goes to
    // out[3] to out[5]. This depends on the member order of g3s_matrix.
    fix* out = &m.m0;
    for (int r = 0; r < 3; r++) {
      // Changing the sign of two columns is a half turn about the third axis, so the left matrix
      // stays a rotation; changing one alone would mirror the model.
      out[3 * r] = s * orientation.m[r][0].raw();
      out[3 * r + 1] = s * orientation.m[r][1].raw();
      out[3 * r + 2] = orientation.m[r][2].raw();
    }
    // Selected before the frame starts, so that this side's model lands in its own window.
    gr_set_canvas(w->canvas());
    g3_start_frame();
    g3_set_view_matrix(0xAAAA, &zero, &m);
    g3_start_object_matrix(&zero, &m);
    g3d_light_state.light_flags = 6;
    g3_eval_light_obj_cen(&zero);
    draw_model(model);
    // The object is closed before the frame that encloses it, and both before the next side starts
    // its own.
    g3_end_object();
    g3_end_frame();
  }
}

// --- CentredWorldView

CentredWorldView::CentredWorldView(grs_screen* screen, WorldScene* w, int f, int wd, int ht, Overlay* overlay,
                                   void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      WorldView(screen, w, f, overlay, callback),
      window(nullptr),
      width(wd),
      height(ht),
      camera_index(0) {
  // Must come before centred_window, which computes the rectangle from the clamped width and
  // height.
  clamp();
  window = centred_window();
  first_window = AddWindow(window);
  window->visible = 1;
  camera_index = add_camera(forward_camera(window));
  set_view_scale(world, width, fuzz);
}

// The unqualified width and height are the window's, and the qualified ones the screen's. On a 640
// x 480 screen a request for 1000 x 20 becomes 640 x 50.
void CentredWorldView::clamp() {
  if (width > GameScreen::width)
    width = GameScreen::width;
  else if (width < MIN_WIDTH)
    width = MIN_WIDTH;
  if (height > GameScreen::height)
    height = GameScreen::height;
  else if (height < MIN_HEIGHT)
    height = MIN_HEIGHT;
}

// Halves the space left over on each axis: a 300 x 200 window on a 640 x 480 screen starts at
// (170, 140). An odd remainder puts the extra pixel on the right or at the bottom.
FastBitmapWindow* CentredWorldView::centred_window() {
  return new FastBitmapWindow(
      this, ImageExtent((GameScreen::width - width) >> 1, (GameScreen::height - height) >> 1, width, height));
}

// Keeps the same window slot and camera index, so first_window and camera_count stay valid.
// Pointers obtained earlier from main_window or the window field are dead afterwards.
void CentredWorldView::rebuild() {
  // A smaller new window would not cover everything the old one had drawn.
  clear_pages(2);
  // From here until each slot is refilled below, the arrays hold dead pointers, so nothing may
  // render in between.
  delete windows[first_window];
  delete renderers[camera_index];
  delete cameras[camera_index];
  window = centred_window();
  ReplaceWindow(first_window, window);
  window->visible = 1;
  cameras[camera_index] = forward_camera(window);
  // Built last because it refers to the new camera, which in turn takes its size from the new
  // window.
  renderers[camera_index] = new Renderer(*cameras[camera_index]);
  set_view_scale(world, width, fuzz);
}

// The step applies to the clamped size, so overshoot is not remembered: at 640 on a 640 screen,
// +20 stays 640 and a following -20 gives 620. The rebuild runs even when the size ends up
// unchanged.
void CentredWorldView::resize_by(int dw, int dh) {
  width += dw;
  height += dh;
  clamp();
  rebuild();
}

void CentredWorldView::set_size(int w, int h) {
  width = w;
  height = h;
  clamp();
  rebuild();
}

// --- SizedWorldView

SizedWorldView::SizedWorldView(grs_screen* screen, WorldScene* w, int f, const ImageCoOrd& size, Overlay* overlay,
                               void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      WorldView(screen, w, f, overlay, callback),
      window(nullptr) {
  // The size is used as given; unlike the centred layout, this one has no clamping.
  window = new FastBitmapWindow(this, ImageExtent(0, 0, size.x, size.y));
  first_window = AddWindow(window);
  window->visible = 1;
  add_camera(forward_camera(window));
  set_view_scale(world, size.x, fuzz);
}

// --- The layouts nothing builds

PageFlipWorldView::PageFlipWorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      WorldView(screen, w, f, overlay, callback) {
  Window* win = new Window(this, ImageExtent(0, 0, GameScreen::width, GameScreen::height));
  first_window = AddWindow(win);
  win->visible = 1;
  // On refusal the window is already in place but camera_count is still 0, so main_window answers
  // null and render has no camera to set.
  if (!double_buffered) {
    fatal("Page flipping is not possible in this video mode!\n");
    return;
  }
  add_camera(forward_camera(win));
  set_view_scale(world, GameScreen::width, fuzz);
}

DeviceWorldView::DeviceWorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      WorldView(screen, w, f, overlay, callback) {
  Window* win = new DeviceBitmapWindow(this, ImageExtent(0, 0, GameScreen::width, GameScreen::height));
  first_window = AddWindow(win);
  win->visible = 1;
  add_camera(forward_camera(win));
  set_view_scale(world, GameScreen::width, fuzz);
}

HalfWidthWorldView::HalfWidthWorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay,
                                       void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1,
                            Fixpoint::from_raw(grd_cap->aspect) * Fixpoint::from_raw(FIX_UNIT / 2)),
      WorldView(screen, w, f, overlay, callback) {
  // The base initialiser multiplies the display's aspect by one half in fixed point, so 1.0
  // becomes 0.5. On a 640-wide screen this window is 320 wide, while the view scale gets 640.
  Window* win = new HalfWidthWindow(this, ImageExtent(0, 0, GameScreen::width / 2, GameScreen::height));
  first_window = AddWindow(win);
  win->visible = 1;
  add_camera(forward_camera(win));
  set_view_scale(world, GameScreen::width, fuzz);
}

HalfSizeWorldView::HalfSizeWorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      WorldView(screen, w, f, overlay, callback) {
  Window* win = new HalfSizeWindow(this, ImageExtent(0, 0, GameScreen::width, GameScreen::height));
  first_window = AddWindow(win);
  win->visible = 1;
  add_camera(forward_camera(win));
  // The window's rectangle spans the screen, but the scale is given half of it: 320 on a 640-wide
  // screen.
  set_view_scale(world, GameScreen::width / 2, fuzz);
}

FrontPageWorldView::FrontPageWorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay,
                                       void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 0, kZero),
      WorldView(screen, w, f, overlay, callback) {
  // The base was built with 0 for double buffering, where most layouts here pass 1.
  Window* win = new FrontPageWindow(this, ImageExtent(0, 0, GameScreen::width, GameScreen::height));
  first_window = AddWindow(win);
  win->visible = 1;
  add_camera(forward_camera(win));
  set_view_scale(world, GameScreen::width, fuzz);
}

InsetWorldView::InsetWorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 0, kZero),
      WorldView(screen, w, f, overlay, callback) {
  // On a 640 x 480 screen this is a 320 x 240 window at (160, 0), leaving 160 pixels on either
  // side.
  Window* win = new FrontPageWindow(
      this, ImageExtent(GameScreen::width / 4, 0, GameScreen::width / 2, GameScreen::height / 2));
  first_window = AddWindow(win);
  win->visible = 1;
  add_camera(forward_camera(win));
  set_view_scale(world, GameScreen::width / 2, fuzz);
}

// Adds no window or camera, so camera_count stays 0 and main_window answers null should the object
// come into being.
PanoramaWorldView::PanoramaWorldView(grs_screen* screen, WorldScene* w, int f, Overlay* overlay, void (*callback)())
    : GameScreenWithWindows(screen, palette_of(w), overlay, callback, 1, kZero),
      WorldView(screen, w, f, overlay, callback) {
  // Refused before any window is made, rather than at the ninth.
  fatal("[PanoramaWorldView needs 32 windows and 32 cameras; a screen holds 8 of each]");
}
