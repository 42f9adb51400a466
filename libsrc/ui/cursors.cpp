// The software cursor: stacks, search, hiding and showing, the mouse
// handler that moves it, bitmap cursors and their loader.
#include "cursors.h"

#include <cstdlib>
#include <cstring>

#include "2d.h"
#include "blit.h"
#include "errtype.h"
#include "event.h"
#include "memall.h"
#include "mouse.h"
#include "qzbytes.h"
#include "wsdisp.h"

uiTempBuffer uiResTempBuffer = {nullptr, 0};
int cursor_move_threshold = 0;

namespace {

constexpr int LOAD_FAILED = 10;
// A rectangle without area at the lowest corner of the short range, standing for nothing hidden
// when a cursor is tested against the top of the hide stack.
constexpr Rect kSentinel = {-32768, -32768, -32768, -32768};

// The found pair is the result of the last search, the drawn pair what is on the screen now; they
// differ until a redraw brings them together. drawn_pos is the cursor's top left corner, with the
// hotspot already taken off.
Region* found_region = nullptr;
Cursor* found_cursor = nullptr;
Region* drawn_region = nullptr;
Cursor* drawn_cursor = nullptr;
Point drawn_pos{0, 0};
// Counts the hides that took the cursor away and also serves as a lock: while it is above 0 the
// mouse handler draws nothing.
int nesting = 0;

// Entry 0 is the sentinel; entries 1..hide_count are the outstanding hides.
// Hides that found no room are only counted, their entry being a copy of
// the top, so every show still pops its own hide.
Rect* hide_stack = nullptr;
// Counts the slots including the sentinel's, so 5 slots hold 4 hides.
int hide_cap = 0;
int hide_count = 0;
int hide_overflow = 0;

// The canvas the cursor draws on: the sub-canvas of the screen, or for a
// while one over an off-screen bitmap. The screen's sub-canvas stays at one
// address, since the display device may watch its pixel pointer.
grs_canvas screen_cursor_canvas;
grs_canvas* cursor_canvas = &screen_cursor_canvas;
bool have_canvas = false;

void make_screen_canvas(short w, short h) {
  if (have_canvas) gr_close_canvas(&screen_cursor_canvas);
  gr_init_sub_canvas(grd_screen_canvas, &screen_cursor_canvas, 0, 0, w, h);
  have_canvas = true;
}
grs_bitmap save_under;
uint8_t* save_buf = nullptr;
size_t save_size = 0;
int mouse_handler_id = -1;

// Room for 4 bytes a pixel, whatever the type, plus 8: a 16 by 16 cursor needs 1032. Negative
// sizes count as 0.
size_t save_need(int w, int h) {
  return size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4 + 8;
}

// The buffer only grows, and a failure leaves the old one with its size, so save_size is true at
// all times.
bool grow_save_under(int w, int h) {
  size_t need = save_need(w, h);
  if (need <= save_size) return true;
  uint8_t* n = static_cast<uint8_t*>(save_buf ? MemRealloc(save_buf, need) : MemAlloc(need));
  if (!n) return false;
  save_buf = n;
  save_size = need;
  return true;
}

// Both corners go through the mouse conversion, because the result is compared with hide
// rectangles, which are not in the pointer's own coordinates.
Rect cursor_rect(Point pos, const Cursor* c) {
  short l = pos.x, t = pos.y;
  short r = short(pos.x + c->w), b = short(pos.y + c->h);
  ui_mouse_do_conversion(&l, &t, true);
  ui_mouse_do_conversion(&r, &b, true);
  return Rect{l, t, r, b};
}

Rect hide_top() {
  return hide_stack && hide_count > 0 ? hide_stack[hide_count] : kSentinel;
}

void hide_push(const Rect* r) {
  // Each entry is the union of its rectangle and the one below, so testing the top alone covers
  // every outstanding hide. A null rectangle repeats the top.
  Rect top = hide_top();
  Rect entry = top;
  if (r) {
    // The first hide is taken as it is; a union with the sentinel would stretch it to -32768.
    if (hide_count == 0)
      entry = *r;
    else
      RectUnion(&top, r, &entry);
  }
  if (hide_stack && hide_count + 1 >= hide_cap) {
    Rect* n = static_cast<Rect*>(MemRealloc(hide_stack, sizeof(Rect) * size_t(hide_cap) * 2));
    if (n) {
      hide_stack = n;
      hide_cap *= 2;
    }
  }
  if (!hide_stack || hide_count + 1 >= hide_cap) {
    hide_overflow++;
    return;
  }
  hide_stack[++hide_count] = entry;
}

void hide_pop() {
  // Overflowed hides are the newest, so they are taken back first.
  if (hide_overflow > 0)
    hide_overflow--;
  else if (hide_count > 0)
    hide_count--;
}

void erase_drawn() {
  if (drawn_cursor && drawn_cursor->func)
    drawn_cursor->func(CURSOR_ERASE, drawn_region, drawn_cursor, drawn_pos);
  drawn_cursor = nullptr;
  drawn_region = nullptr;
}

void draw_found_at(Point pos) {
  // The position and both drawn pointers are recorded even if the cursor has no draw routine, so
  // that later comparisons with the found cursor hold.
  drawn_pos = pos;
  drawn_cursor = found_cursor;
  drawn_region = found_region;
  if (found_cursor && found_cursor->func)
    found_cursor->func(CURSOR_DRAW, found_region, found_cursor, pos);
}

Point minus_hotspot(Point p, const Cursor* c) {
  return Point{short(p.x - c->hotspot.x), short(p.y - c->hotspot.y)};
}

Point pointer() {
  int16_t x = 0, y = 0;
  MouseGetXY(&x, &y);
  return Point{x, y};
}

// The redraw of a show: the nesting ends at 0.
void redraw() {
  // Any value above 0 would do here: it keeps the mouse handler out while the cursor is erased and
  // drawn.
  nesting = 2;
  erase_drawn();
  Point p = pointer();
  if (CursorFind(p) && found_cursor)
    draw_found_at(minus_hotspot(p, found_cursor));
  nesting = 0;
}

bool find_visitor(Region* reg, Point, void* data) {
  if (!reg->cstack) return false;
  // A stack that was set up has at least its bottom entry, so count - 1 is a valid index. With
  // nothing pushed this yields the region's default; a null there makes the region pass the search
  // on.
  Cursor* cand = reg->cstack->items[reg->cstack->count - 1];
  if (!cand) return false;
  *static_cast<Region**>(data) = reg;
  found_cursor = cand;
  return true;
}

// Region stacks are made on first need, and the region gets the pointer only after the setup has
// succeeded.
CursorStack* region_stack(Region* reg) {
  if (reg->cstack) return reg->cstack;
  CursorStack* s = static_cast<CursorStack*>(MemAlloc(sizeof(CursorStack)));
  if (!s) return nullptr;
  if (CursorStackInit(s) != ERR_NONE) {
    MemFree(s);
    return nullptr;
  }
  reg->cstack = s;
  return s;
}

uint8_t remap_bm_type(uint8_t type) {
  if (type != BMT_DEVICE) return type;
  bool sixteen = grd_mode >= 0 && grd_mode < GRD_MODES && grd_mode_info[grd_mode].bitDepth == 16;
  return sixteen ? BMT_FLAT16 : BMT_FLAT8;
}

// The table's source blocks hold the types below 6; the 16-bit driver of
// the other types is never reached by this program's 8-bit modes.
constexpr int kSourceTypes = 6;

int clipped_blit(grs_bitmap* bm, short x, short y) {
  // Types outside the table are refused before indexing, and nothing is drawn for them.
  if (!grd_canvas_table || bm->type >= kSourceTypes) return 16;
  return grd_canvas_table->bitmap[2 * bm->type + 1](bm, x, y);
}

// The canvas's pixels at (x, y) into the save-under.
void get_under(grs_bitmap* bm, short x, short y) {
  if (!grd_canvas_table || bm->type >= kSourceTypes) return;
  gr_gen_get_bitmap(bm, x, y);
}

// Moves the cursor found by the last search; it does not search again itself. With the nesting
// above 0 it leaves at once, and it raises the nesting for its own drawing, so each way out has to
// lower it again.
void cursor_draw_callback(_qzMouseEvent* ev, void*) {
  if (nesting > 0) return;
  nesting++;
  Point pos{ev->x, ev->y};
  if (found_cursor) pos = minus_hotspot(pos, found_cursor);
  if (drawn_cursor) {
    // Horizontal and vertical distance are added: with a threshold of 4, a move by 2 and 2 is
    // ignored and one by 3 and 2 redraws. At 0 only an unmoved cursor is skipped.
    if (std::abs(drawn_pos.x - pos.x) + std::abs(drawn_pos.y - pos.y) <= cursor_move_threshold) {
      nesting--;
      return;
    }
    erase_drawn();
  }
  if (found_cursor) {
    Rect cr = cursor_rect(pos, found_cursor);
    Rect top = hide_top();
    // Over a hidden area the cursor stays erased, and the next move outside it draws it again.
    if (!RectTestSect(&cr, &top)) draw_found_at(pos);
  }
  nesting--;
}

}  // namespace

// --- stacks ------------------------------------------------------------------

int CursorStackInit(CursorStack* s) {
  if (!s) return ERR_NOTSTARTED;
  s->capacity = 0;
  s->count = 0;
  s->items = static_cast<Cursor**>(MemAlloc(sizeof(Cursor*) * 5));
  if (!s->items) return ERR_NOMEM;
  s->capacity = 5;
  // Slot 0 is the default and exists from the start, so a count of 1 means that nothing was
  // pushed. A capacity of 0 marks a stack that is not set up.
  s->count = 1;
  s->items[0] = nullptr;
  return ERR_NONE;
}

int CursorStackFree(CursorStack* s) {
  if (!s) return ERR_NOTSTARTED;
  if (s->capacity == 0) return ERR_NOTFOUND;
  MemFree(s->items);
  s->items = nullptr;
  s->capacity = 0;
  s->count = 0;
  return ERR_NONE;
}

int CursorStackPush(CursorStack* s, Cursor* c) {
  if (!s || s->capacity == 0) return ERR_NOTSTARTED;
  if (s->count >= s->capacity) {
    // The larger array is filled before the old one is freed, so running out of memory leaves the
    // stack as it was.
    Cursor** n = static_cast<Cursor**>(MemAlloc(sizeof(Cursor*) * size_t(s->capacity) * 2));
    if (!n) return ERR_NOMEM;
    memcpy(n, s->items, sizeof(Cursor*) * size_t(s->count));
    MemFree(s->items);
    s->items = n;
    s->capacity *= 2;
  }
  s->items[s->count++] = c;
  return ERR_NONE;
}

int CursorStackPop(CursorStack* s, Cursor** c) {
  if (!s || s->capacity == 0) return ERR_NOTSTARTED;
  // The bottom entry is never popped; CursorStackSetBottom is the way to change it.
  if (s->count <= 1) return ERR_NOTHING_TO_POP;
  Cursor* top = s->items[--s->count];
  if (c) *c = top;
  return ERR_NONE;
}

int CursorStackTop(CursorStack* s, Cursor** c) {
  if (!s || s->capacity == 0) return ERR_NOTSTARTED;
  if (s->count <= 1) return ERR_NOTHING_TO_POP;
  if (c) *c = s->items[s->count - 1];
  return ERR_NONE;
}

int CursorStackPushUnique(CursorStack* s, Cursor* c) {
  if (!s || s->capacity == 0) return ERR_NOTSTARTED;
  // Only the topmost pushed cursor is compared, so the same cursor may still lie deeper down. With
  // nothing pushed the top counts as null, and a null push is refused.
  Cursor* top = s->count > 1 ? s->items[s->count - 1] : nullptr;
  if (top == c) return ERR_NOTHING_TO_POP;
  return CursorStackPush(s, c);
}

int CursorStackRemove(CursorStack* s, Cursor* c) {
  if (!s || s->capacity == 0) return ERR_NOTSTARTED;
  // Closes the gaps in place and drops every pushed copy, while the bottom stays: from default, A,
  // B, A, removing A leaves default, B and a count of 2.
  int out = 1;
  for (int i = 1; i < s->count; i++)
    if (s->items[i] != c) s->items[out++] = s->items[i];
  s->count = out;
  return ERR_NONE;
}

Cursor* CursorStackBottom(const CursorStack* s) {
  return s && s->capacity ? s->items[0] : nullptr;
}

void CursorStackSetBottom(CursorStack* s, Cursor* c) {
  if (s && s->capacity) s->items[0] = c;
}

int CursorSetRegionDefault(Region* reg, Cursor* c) {
  if (!reg) return ERR_NOTSTARTED;
  CursorStack* s = region_stack(reg);
  if (!s) return ERR_NOMEM;
  CursorStackSetBottom(s, c);
  CursorUpdate();
  return ERR_NONE;
}

int CursorPushRegion(Region* reg, Cursor* c) {
  if (!reg) return ERR_NOTSTARTED;
  CursorStack* s = region_stack(reg);
  if (!s) return ERR_NOMEM;
  int err = CursorStackPush(s, c);
  if (err) return err;
  // ERR_NOTSTARTED from here means that no cursor lies under the pointer; the push itself stands.
  return CursorUpdate();
}

int CursorPopRegion(Region* reg) {
  if (!reg) return ERR_NOTSTARTED;
  if (!reg->cstack) return ERR_NOTHING_TO_POP;
  int err = CursorStackPop(reg->cstack, nullptr);
  if (err) return err;
  CursorUpdate();
  return ERR_NONE;
}

int CursorGetRegion(Region* reg, Cursor** c) {
  if (!reg || !c) return ERR_NOTSTARTED;
  *c = reg->cstack ? reg->cstack->items[reg->cstack->count - 1] : nullptr;
  return ERR_NONE;
}

int CursorFreeRegionStack(Region* reg) {
  if (!reg) return ERR_NOTSTARTED;
  if (!reg->cstack) return ERR_NOTFOUND;
  // The found pair is dropped before its region loses the stack, and the update below searches
  // anew.
  if (found_region == reg) {
    found_region = nullptr;
    found_cursor = nullptr;
  }
  CursorStackFree(reg->cstack);
  MemFree(reg->cstack);
  reg->cstack = nullptr;
  CursorUpdate();
  return ERR_NONE;
}

int CursorSetSlabDefault(uiSlab* slab, Cursor* c) {
  if (!slab) return ERR_NOTSTARTED;
  CursorStackSetBottom(&slab->cstack, c);
  CursorUpdate();
  return ERR_NONE;
}

int CursorSetDefault(Cursor* c) { return CursorSetSlabDefault(uiCurrentSlab, c); }

int CursorPushSlab(uiSlab* slab, Cursor* c) {
  if (!slab) return ERR_NOTSTARTED;
  int err = CursorStackPush(&slab->cstack, c);
  // The update runs even after a failed push, while the answer is the push's own error.
  CursorUpdate();
  return err;
}

int CursorPush(Cursor* c) { return CursorPushSlab(uiCurrentSlab, c); }

int CursorPopSlab(uiSlab* slab) {
  if (!slab) return ERR_NOTSTARTED;
  int err = CursorStackPop(&slab->cstack, nullptr);
  CursorUpdate();
  return err;
}

int CursorPop() { return CursorPopSlab(uiCurrentSlab); }

int CursorGetSlab(uiSlab* slab, Cursor** c) {
  if (!slab || !c) return ERR_NOTSTARTED;
  *c = slab->cstack.capacity ? slab->cstack.items[slab->cstack.count - 1] : nullptr;
  return ERR_NONE;
}

int CursorGet(Cursor** c) { return CursorGetSlab(uiCurrentSlab, c); }

// --- search, hiding and showing ------------------------------------------------

bool CursorFind(Point pos) {
  ui_mouse_do_conversion(&pos.x, &pos.y, true);
  uiSlab* slab = uiCurrentSlab;
  found_cursor = nullptr;
  if (!slab) return false;
  // A cursor pushed on the slab wins over every region, and a pushed null means no cursor at all.
  // Otherwise the regions under the point are asked, and last the slab's default.
  if (slab->cstack.count > 1) {
    found_cursor = slab->cstack.items[slab->cstack.count - 1];
    found_region = slab->root;
    return found_cursor != nullptr;
  }
  if (!slab->root) return false;
  Region* reg = nullptr;
  if (RegionTraversePoint(slab->root, pos, find_visitor, 0, &reg)) {
    found_region = reg;
  } else {
    found_region = nullptr;
    found_cursor = CursorStackBottom(&slab->cstack);
  }
  return found_cursor != nullptr;
}

Region* CursorFoundRegion() { return found_region; }
Cursor* CursorFound() { return found_cursor; }
Cursor* CursorDrawn() { return drawn_cursor; }
Point CursorDrawnPos() { return drawn_pos; }
int CursorHideNesting() { return nesting; }
int CursorHideDepth() { return hide_count + hide_overflow; }
Rect CursorHideTop() { return hide_top(); }
size_t CursorSaveUnderSize() { return save_size; }

// Clears the remembered pointers to a region, so that a later draw or erase is not handed one that
// is going away. The cursors themselves stay as found and drawn.
void CursorForgetRegion(Region* reg) {
  if (found_region == reg) found_region = nullptr;
  if (drawn_region == reg) drawn_region = nullptr;
}

int CursorHide(const Rect* r) {
  nesting++;
  // Pushed before the overlap test and kept even when that fails, because the matching show pops
  // an entry on both of its ways out.
  hide_push(r);
  if (r && drawn_cursor) {
    Rect cr = cursor_rect(drawn_pos, drawn_cursor);
    Rect top = hide_top();
    // The cursor lies clear of all hidden areas and stays on the screen. The nesting is taken back
    // so that it goes on following the mouse; the handler checks the hide stack by itself.
    if (!RectTestSect(&top, &cr)) {
      nesting--;
      return ERR_NOTFOUND;
    }
  }
  erase_drawn();
  // With nothing found, the mouse handler has no cursor to draw until the next search.
  found_cursor = nullptr;
  return ERR_NONE;
}

int CursorShow(const Rect* r) {
  int entry = nesting;
  nesting++;
  if (r && drawn_cursor) {
    Rect cr = cursor_rect(drawn_pos, drawn_cursor);
    // The area being shown does not touch the drawn cursor, so its hide had not raised the nesting
    // and only the stack entry goes.
    if (!RectTestSect(r, &cr)) {
      nesting = entry;
      hide_pop();
      return ERR_NOTFOUND;
    }
  }
  // Above 2 means that at least two hides were outstanding. After two full hides, the first show
  // takes 2 to 1 without drawing, and the second redraws and ends at 0.
  if (nesting > 2)
    nesting = entry - 1;
  else
    redraw();
  hide_pop();
  return ERR_NONE;
}

int CursorUpdate() {
  bool visible = nesting == 0;
  // Keeps the mouse handler out while the search replaces the found cursor.
  nesting++;
  bool found = CursorFind(pointer());
  nesting--;
  // The redraw of a show without its pop: nothing was pushed for it.
  if (visible && found_cursor != drawn_cursor) redraw();
  return found ? ERR_NONE : ERR_NOTSTARTED;
}

int CursorMoveTo(Point pos) {
  // While hidden, the old search result is dropped instead of moved; the redraw of a later show
  // looks up the pointer afresh.
  if (nesting > 0) {
    found_cursor = nullptr;
    return ERR_NONE;
  }
  CursorFind(pos);
  // Only a cursor already on the screen is moved; this call does not bring one up.
  if (!found_cursor || !drawn_cursor) return ERR_NONE;
  Point at = minus_hotspot(pos, found_cursor);
  if (at.x == drawn_pos.x && at.y == drawn_pos.y) return ERR_NONE;
  nesting++;
  erase_drawn();
  draw_found_at(at);
  nesting--;
  return ERR_NONE;
}

// --- start and screen ------------------------------------------------------------

int CursorInit() {
  // A start size for small cursors; uiMakeBitmapCursor grows the buffer for larger ones.
  if (!grow_save_under(16, 16)) return ERR_NOMEM;
  drawn_cursor = nullptr;
  drawn_region = nullptr;
  found_cursor = nullptr;
  found_region = nullptr;
  nesting = 0;
  if (grd_screen_canvas) {
    // The size in grd_cap is preferred where it is positive, with the screen canvas's own size as
    // the fallback.
    short w = grd_cap && grd_cap->w > 0 ? grd_cap->w : grd_screen_canvas->bm.w;
    short h = grd_cap && grd_cap->h > 0 ? grd_cap->h : grd_screen_canvas->bm.h;
    make_screen_canvas(w, h);
  }
  // Started again after the mouse layer was (which forgets its handlers):
  // install anew rather than trust the old slot.
  if (mouse_handler_id >= 0) MouseRemoveHandler(mouse_handler_id);
  int err = MouseAddHandler(cursor_draw_callback, nullptr, &mouse_handler_id);
  if (err) {
    mouse_handler_id = -1;
    return err;
  }
  MemFree(hide_stack);
  hide_stack = static_cast<Rect*>(MemAlloc(sizeof(Rect) * 5));
  hide_cap = hide_stack ? 5 : 0;
  hide_count = 0;
  hide_overflow = 0;
  if (!hide_stack) return ERR_NOMEM;
  hide_stack[0] = kSentinel;
  return ERR_NONE;
}

int CursorShutdown() {
  MemFree(save_buf);
  // Without the buffer and the canvas, bitmap_cursor_drawfunc returns before touching anything.
  save_buf = nullptr;
  save_size = 0;
  MemFree(hide_stack);
  hide_stack = nullptr;
  hide_cap = hide_count = hide_overflow = 0;
  drawn_cursor = nullptr;
  found_cursor = nullptr;
  if (have_canvas) gr_close_canvas(&screen_cursor_canvas);
  have_canvas = false;
  if (mouse_handler_id < 0) return ERR_NONE;
  int err = MouseRemoveHandler(mouse_handler_id);
  mouse_handler_id = -1;
  return err;
}

int CursorSetScreen(Point size) {
  // The cursor is erased through the old canvas before that is replaced, and drawn again through
  // the new one at the end.
  CursorHide(nullptr);
  if (grd_screen_canvas) {
    // A size of -1 keeps the screen canvas's own extent in that direction.
    short w = size.x == -1 ? grd_screen_canvas->bm.w : size.x;
    short h = size.y == -1 ? grd_screen_canvas->bm.h : size.y;
    make_screen_canvas(w, h);
    MouseSetScreen(w, h);
    MouseConstrainXY(0, 0, w, h);
  }
  CursorShow(nullptr);
  return ERR_NONE;
}

// --- bitmap cursors ----------------------------------------------------------------

int bitmap_cursor_drawfunc(int cmd, Region*, Cursor* c, Point pos) {
  grs_bitmap* bm = c ? static_cast<grs_bitmap*>(c->data) : nullptr;
  // A cursor larger than the save-under could not keep what it covers.
  if (!bm || !have_canvas || !save_buf || save_need(bm->w, bm->h) > save_size) return 0;
  cWinDispDevice* dev = gIComDevice;
  if (dev) dev->Lock();
  // The saved pixels take the type of the canvas being drawn on. The keep-type command goes on
  // with the type of the previous save instead.
  uint8_t type = remap_bm_type(cursor_canvas->bm.type);
  if (cmd == CURSOR_DRAW_KEEP_TYPE) type = remap_bm_type(save_under.type);
  grs_canvas* old = grd_canvas;
  gr_set_canvas(cursor_canvas);
  if (cmd == CURSOR_DRAW || cmd == CURSOR_DRAW_KEEP_TYPE) {
    // What lies beneath is saved before the cursor covers it, and an erase puts it back. There is
    // one save-under for all bitmap cursors, so each draw has to be erased before another is made.
    gr_init_bitmap(&save_under, save_buf, type, 0, bm->w, bm->h);
    get_under(&save_under, pos.x, pos.y);
    clipped_blit(bm, pos.x, pos.y);
  } else if (cmd == CURSOR_ERASE) {
    clipped_blit(&save_under, pos.x, pos.y);
  }
  if (old) gr_set_canvas(old);
  if (dev) dev->Unlock();
  return 0;
}

int uiMakeBitmapCursor(Cursor* c, grs_bitmap* bm, Point hotspot) {
  if (!c || !bm) return ERR_NOTSTARTED;
  c->func = bitmap_cursor_drawfunc;
  // The bitmap is referred to and not copied, so it must live as long as the cursor.
  c->data = bm;
  c->hotspot = hotspot;
  c->w = bm->w;
  c->h = bm->h;
  // A failed growth leaves the old buffer; the cursor then draws nothing.
  grow_save_under(bm->w, bm->h);
  return ERR_NONE;
}

int master_load_bitmap_from_res(grs_bitmap* bm, Id id, int index, const RefTable* table,
                                bool in_place, Point* anchor, uint8_t* pixels,
                                size_t capacity) {
  if (!bm || !table || index < 0 || index >= RefTableCount(table)) return LOAD_FAILED;
  uint32_t from = RefTableOffset(table, unsigned(index));
  // An item ends where the next begins, so the table is also asked for the offset after the last
  // index.
  uint32_t to = RefTableOffset(table, unsigned(index) + 1);
  // The item starts with a 28-byte header; this test also keeps size - 28 below from wrapping.
  if (to < from || to - from < 28) return LOAD_FAILED;
  size_t size = to - from;
  bool scratch = uiResTempBuffer.address && uiResTempBuffer.size >= size;
  uint8_t* item = scratch ? uiResTempBuffer.address : static_cast<uint8_t*>(MemAlloc(size));
  if (!item) return LOAD_FAILED;
  int answer = LOAD_FAILED;
  // A loop run once, so that each failure can break out to the single place that frees the item.
  do {
    if (!RefExtractItem(table, MKREF(id, unsigned(index)), item)) break;
    grs_bitmap h;
    gr_read_bitmap_header(item, &h, nullptr);
    if (h.w < 0 || h.h < 0) break;
    size_t area = size_t(h.w) * size_t(h.h);
    // Rows longer than the width would be read past the item's pixels.
    if ((h.type == BMT_FLAT8 || h.type == BMT_TLUC8) && h.h > 1 && h.row > h.w) break;
    if (area > size - 28) break;
    // In place only over the scratch area: an own block is freed below.
    if (in_place && !scratch) break;
    uint8_t* bits;
    if (in_place) {
      // The bitmap then points into the scratch area and is good only until that is used again.
      bits = item + 28;
    } else if (pixels) {
      if (capacity < area) break;
      bits = pixels;
      memcpy(bits, item + 28, area);
    } else {
      // These pixels belong to the bitmap's owner from here on. At least one byte is asked for, so
      // an empty bitmap still gets a pointer.
      bits = static_cast<uint8_t*>(MemAlloc(area ? area : 1));
      if (!bits) break;
      memcpy(bits, item + 28, area);
    }
    if (anchor) {
      // The four shorts at offsets 16 to 22 of the header make two points, so the caller's array
      // must hold both.
      for (int i = 0; i < 2; i++)
        anchor[i] = Point{short(GetLE16s(item + 16 + 4 * i)),
                          short(GetLE16s(item + 18 + 4 * i))};
    }
    h.bits = bits;
    if (h.type == BMT_RSD8) h.len = uint32_t(area);  // a packed stream ends with what was taken
    *bm = h;
    answer = ERR_NONE;
  } while (false);
  if (!scratch) MemFree(item);
  return answer;
}

int uiLoadRefBitmapCursor(Cursor* c, grs_bitmap* bm, Ref ref, bool new_pixels,
                          size_t capacity) {
  // The cursor is emptied next, so after a failed load it has no draw routine.
  if (!c || !bm) return ERR_NOTSTARTED;
  *c = Cursor{nullptr, nullptr, {0, 0}, 0, 0};
  Id id = REFID(ref);
  int n = RefItemCount(id);
  if (n < 0) return LOAD_FAILED;
  size_t tsize = RefTableSize(unsigned(n));
  RefTable* table = nullptr;
  // When the table fits in the scratch area it goes at its start and the area is narrowed to what
  // follows, so the item cannot overwrite it: a 40-byte table in 1000 bytes leaves 960. The saved
  // values are put back after the load.
  uiTempBuffer saved = uiResTempBuffer;
  bool in_scratch = uiResTempBuffer.address && uiResTempBuffer.size >= tsize;
  if (in_scratch) {
    if (RefReadTableInto(id, uiResTempBuffer.address, uiResTempBuffer.size) != 0)
      return LOAD_FAILED;
    table = reinterpret_cast<RefTable*>(uiResTempBuffer.address);
    uiResTempBuffer.address += tsize;
    uiResTempBuffer.size -= tsize;
  } else {
    table = RefReadTable(id);
    if (!table) return LOAD_FAILED;
  }
  Point anchor[2] = {{0, 0}, {0, 0}};
  // Existing pixels are reused unless new ones are wanted. Replaced pixels are not freed here.
  bool fresh = new_pixels || !bm->bits;
  // Without a stated capacity, the old bitmap's width times height is taken as the room its pixels
  // have.
  size_t cap = capacity ? capacity : size_t(bm->w > 0 ? bm->w : 0) * size_t(bm->h > 0 ? bm->h : 0);
  if (fresh) cap = 0;
  int err = master_load_bitmap_from_res(bm, id, int(REFINDEX(ref)), table, false, anchor,
                                        fresh ? nullptr : bm->bits, cap);
  if (in_scratch)
    uiResTempBuffer = saved;
  else
    MemFree(table);
  if (err) return err;
  // The first of the two points is the hotspot.
  return uiMakeBitmapCursor(c, bm, anchor[0]);
}

void _cursor_get_bitmap(grs_bitmap* bm, short x, short y) {
  // Taken before the push, which makes the bitmap itself the current canvas.
  grs_canvas* src = grd_canvas;
  if (!src) return;
  grs_canvas over;
  gr_make_canvas(bm, &over);
  if (gr_push_canvas(&over) != 0) return;
  // Drawing the whole source at the negated position brings its pixel (x, y) to the bitmap's (0,
  // 0); the rest is clipped away.
  clipped_blit(&src->bm, short(-x), short(-y));
  gr_pop_canvas();
  gr_close_canvas(&over);
}

void CursorDrawOverBitmap(grs_bitmap* bm, Point pos) {
  if (!bm) return;
  int entry = nesting;
  // Keeps the mouse handler from moving the cursor while it is drawn elsewhere.
  nesting++;
  bool drew = false;
  bool saved_have = have_canvas;
  grs_canvas over;
  // The cursor's place relative to the bitmap: drawn at (110, 60) with the bitmap going to (100,
  // 50), it is (10, 10).
  Point at{short(drawn_pos.x - pos.x), short(drawn_pos.y - pos.y)};
  if (entry == 0 && drawn_cursor && drawn_cursor->func) {
    gr_make_canvas(bm, &over);
    cursor_canvas = &over;
    have_canvas = true;
    // The cursor is drawn into the bitmap first, so the screen receives both in a single blit. The
    // save-under now holds the bitmap's pixels, which are also what lies beneath the cursor on the
    // screen where the two overlap.
    drawn_cursor->func(CURSOR_DRAW_KEEP_TYPE, drawn_region, drawn_cursor, at);
    drew = true;
  }
  if (grd_canvas) clipped_blit(bm, pos.x, pos.y);
  if (drew) {
    // Gives the caller's bitmap its own pixels back, and must come before the cursor canvas is
    // switched to the screen again.
    drawn_cursor->func(CURSOR_ERASE, drawn_region, drawn_cursor, at);
    gr_close_canvas(&over);
    cursor_canvas = &screen_cursor_canvas;
    have_canvas = saved_have;
  }
  nesting--;
}
