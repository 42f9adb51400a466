// Gadget looks: the style and context, frames, and the drawing of each
// display kind.
#include "guidraw.h"

#include "2d.h"
#include "blit.h"
#include "cursors.h"
#include "font.h"
#include "qzbytes.h"

// Both styles start with a null font. A text look without a font of its own then gets only its
// background, until something such as Panel2_enter locks a font into the style.
GUIstyle lesson_gui_style = {1, 125, 255, 152, 112, 1, 255, nullptr, 0};
GUIstyle log_gui_style = {1, 125, 238, 152, 112, 1, 255, nullptr, 0};
GUIstyle* TheGUIstyle = &lesson_gui_style;
_GUIcontext* TheGUIcontext = nullptr;

// A missing context or hook counts as nothing to do. The panel's set-up hook pushes a canvas and
// its done hook pops it, so each set-up needs its matching done.
void gui_context_setup(const Rect* r) {
  if (TheGUIcontext && TheGUIcontext->setup) TheGUIcontext->setup(r);
}
void gui_context_clear(const Rect* r) {
  if (TheGUIcontext && TheGUIcontext->clear) TheGUIcontext->clear(r);
}
void gui_context_done() {
  if (TheGUIcontext && TheGUIcontext->done) TheGUIcontext->done(TheGUIcontext);
}

Rect gadget_abs_rect(Region* g, const Rect* r) {
  Rect a;
  RegionAbsRect(g, r, &a);
  return a;
}

bool gui_clip_to(const Rect* r, GuiClip* saved, Rect* clip) {
  if (!grd_canvas) return false;
  const Rect canvas{0, 0, grd_canvas->bm.w, grd_canvas->bm.h};
  // Tested before anything is saved: on false, saved is not filled in and must not be given to
  // gui_clip_restore. On a 640x480 canvas, r of {-10, 5, 20, 30} is cut to {0, 5, 20, 30}.
  if (!RectSect(r, &canvas, clip)) return false;
  saved->clip = grd_canvas->gc.clip;
  saved->mask = grd_canvas->gc.clip_mask;
  gr_set_cliprect(clip->left, clip->top, clip->right, clip->bottom);
  return true;
}

void gui_clip_restore(const GuiClip* saved) {
  grd_canvas->gc.clip = saved->clip;
  grd_canvas->gc.clip_mask = saved->mask;
}

bool FrameDescDecode(FrameDesc* fd, const uint8_t* item, size_t size) {
  // fd is written only once every check has passed, so a refused item leaves the caller's old
  // frame whole.
  if (!fd || !item || size < FRAMEDESC_HEADER) return false;
  grs_bitmap bm;
  gr_read_bitmap_header(item, &bm, nullptr);
  if (bm.w < 0 || bm.h < 0) return false;
  const size_t pixels = size - FRAMEDESC_HEADER;
  if (bm.type == BMT_RSD8) {
    bm.len = uint32_t(pixels);  // a packed stream ends with the item
  } else if (bm.w > 0 && bm.h > 0) {
    // Bytes the last row really uses; it need not be padded out to the full row step. A flat 10x3
    // picture with a step of 12 needs 12 * 2 + 10 = 34 bytes. A mono row of 10 pixels starting at
    // bit 3 takes (3 + 10 + 7) / 8 = 2.
    size_t last_row;
    if (bm.type == BMT_FLAT8 || bm.type == BMT_TLUC8)
      last_row = size_t(bm.w);
    else if (bm.type == BMT_MONO)
      last_row = (size_t(bm.align) + size_t(bm.w) + 7) / 8;
    else
      return false;
    // A step shorter than a row would make rows overlap. With a single row the step is never used,
    // so it is not tested.
    if (bm.h > 1 && bm.row < last_row) return false;
    if (size_t(bm.row) * size_t(bm.h - 1) + last_row > pixels) return false;
  } else if (bm.type != BMT_FLAT8 && bm.type != BMT_TLUC8 && bm.type != BMT_MONO) {
    // A picture with no width or height needs no pixels, but its type must still be a known one.
    return false;
  }
  // The pixels are not copied: fd points into the item, so the item's memory must stay in place as
  // long as fd is used.
  bm.bits = const_cast<uint8_t*>(item) + FRAMEDESC_HEADER;
  fd->bm = bm;
  fd->anchor = Point{short(GetLE16s(item + 16)), short(GetLE16s(item + 18))};
  // Stored unchecked, because it counts from the start of the whole resource and only the item's
  // size is known here; decode_background tests it against the resource's size.
  fd->pal_offset = GetLE32(item + 24);
  return true;
}

namespace {

// Box a look covers around its anchor point: offsets of the top-left and
// bottom-right corners.
typedef Rect (*display_dims)(const ButtonDisplay* d, bool hl);
// p is the screen point the look's anchor lands on; area is the part being drawn, already cut to
// the canvas.
typedef void (*display_draw)(const ButtonDisplay* d, bool hl, Point p, const Rect* area);

void fill(int32_t color, const Rect* r) {
  grd_canvas->gc.fcolor = color;
  grd_canvas_table->rect(r->left, r->top, r->right, r->bottom);
}

void blit(const grs_bitmap* bm, int x, int y) {
  grs_bitmap b = *bm;  // the clipped blits may narrow the header they are given
  gri_bitmap_slot(&b, short(x), short(y), true);
}

// A 20x10 bitmap with its anchor at {5, 2} covers {-5, -2, 15, 8} around the anchor.
Rect box_of(const grs_bitmap* bm, Point anchor) {
  return Rect{short(-anchor.x), short(-anchor.y), short(bm->w - anchor.x), short(bm->h - anchor.y)};
}

// Kind 0.
bool bitbutt_get_bm_anchor(const ButtonDisplay* d, bool hl, const grs_bitmap** bm, Point* anchor) {
  const grs_bitmap* b = d->first.bitmap;
  // The highlighted picture is the next header in memory, so with BD_BITMAP_PAIR first.bitmap must
  // point at two headers in a row.
  if (b && (d->kind_flags & BD_BITMAP_PAIR) && hl) b++;
  *bm = b;
  *anchor = d->second.anchor;
  return b != nullptr;
}

Rect bitmap_display_dims(const ButtonDisplay* d, bool hl) {
  const grs_bitmap* bm;
  Point a;
  return bitbutt_get_bm_anchor(d, hl, &bm, &a) ? box_of(bm, a) : Rect{0, 0, 0, 0};
}

void bitmap_display_draw(const ButtonDisplay* d, bool hl, Point p, const Rect*) {
  const grs_bitmap* bm;
  Point a;
  if (bitbutt_get_bm_anchor(d, hl, &bm, &a)) blit(bm, p.x - a.x, p.y - a.y);
}

// Kind 1.
grs_font* text_font(const ButtonDisplay* d) { return d->second.font ? d->second.font : TheGUIstyle->font; }

Rect text_display_dims(const ButtonDisplay* d, bool) {
  grs_font* f = text_font(d);
  if (!f || !d->first.text) return Rect{0, 0, 0, 0};
  short w, h;
  gr_font_string_size(f, d->first.text, &w, &h);
  // The second half is taken as w - w / 2 so that odd sizes keep their last pixel: a width of 15
  // runs from -7 to 8. The draw below starts at p.x - w / 2, which agrees with this box.
  return Rect{short(-(w / 2)), short(-(h / 2)), short(w - w / 2), short(h - h / 2)};
}

void text_display_draw(const ButtonDisplay* d, bool hl, Point p, const Rect* area) {
  // Filled before the font and text are tested, so a look that has neither still covers what was
  // there.
  fill(TheGUIstyle->bg_color, area);
  grs_font* f = text_font(d);
  if (!f || !d->first.text) return;
  short w, h;
  gr_font_string_size(f, d->first.text, &w, &h);
  grd_canvas->gc.fcolor = hl ? TheGUIstyle->hilite_text_color : TheGUIstyle->text_color;
  grd_canvas_table->string(f, d->first.text, short(p.x - w / 2), short(p.y - h / 2));
}

// Kinds 2 and 5.
Rect null_display_dims(const ButtonDisplay*, bool) { return Rect{0, 0, 0, 0}; }

void solid_display_draw(const ButtonDisplay* d, bool hl, Point, const Rect* area) {
  int32_t c = hl ? d->second.color : d->first.color;
  // Colour 0 stands for the style's own text colour, so a look cannot ask for index 0 itself.
  if (c == 0) c = hl ? TheGUIstyle->hilite_text_color : TheGUIstyle->text_color;
  fill(c, area);
}

void null_display_draw(const ButtonDisplay*, bool, Point, const Rect*) {}

// Kind 4.
const FrameDesc* framedesc_get_bm_anchor(const ButtonDisplay* d, bool hl) {
  // Without a second frame the highlighted look falls back to the normal one.
  return hl && d->second.frame ? d->second.frame : d->first.frame;
}

Rect framedesc_display_dims(const ButtonDisplay* d, bool hl) {
  const FrameDesc* fd = framedesc_get_bm_anchor(d, hl);
  return fd ? box_of(&fd->bm, fd->anchor) : Rect{0, 0, 0, 0};
}

void framedesc_display_draw(const ButtonDisplay* d, bool hl, Point p, const Rect*) {
  const FrameDesc* fd = framedesc_get_bm_anchor(d, hl);
  if (!fd) return;
  // With the origin flag the frame is laid at the canvas's top left instead of at p. The clip to
  // area then lets only the part under the gadget show.
  if (d->kind_flags & (hl ? BD_FRAME_ORIGIN_HI : BD_FRAME_ORIGIN))
    blit(&fd->bm, 0, 0);
  else
    blit(&fd->bm, p.x - fd->anchor.x, p.y - fd->anchor.y);
}

struct DisplayKind {
  display_dims dims;
  display_draw draw;
};
// Kind 3 draws through its own callback.
const DisplayKind kKinds[6] = {
    {bitmap_display_dims, bitmap_display_draw},       {text_display_dims, text_display_draw},
    {null_display_dims, solid_display_draw},          {null_display_dims, null_display_draw},
    {framedesc_display_dims, framedesc_display_draw}, {null_display_dims, null_display_draw},
};

}  // namespace

void buttondisplay_draw_part(_ButtonGadg* g, const ButtonDisplay* d, const Rect* place, const Rect* area) {
  if (!d || d->kind == BD_NONE) return;
  // Handled ahead of the placing and clipping below: the callback gets area as the caller gave it
  // and no clip is set for it.
  if (d->kind == BD_CUSTOM) {
    if (d->first.custom) d->first.custom(g, area, d);
    return;
  }
  if (d->kind >= 6) return;
  const bool hl = g && g->highlighted;
  const DisplayKind& k = kKinds[d->kind];

  // The centre is the default, and the flags replace either axis. With place running from 100 to
  // 200 and a box from -5 to 15, left gives p.x = 105 and right gives 185, which puts the box's
  // edge exactly on place's edge.
  Point p{short(place->left + (place->right - place->left) / 2),
          short(place->top + (place->bottom - place->top) / 2)};
  const Rect box = k.dims(d, hl);
  switch (d->flags & BD_HPLACE) {
    case BD_LEFT: p.x = short(place->left - box.left); break;
    case BD_RIGHT: p.x = short(place->right - box.right); break;
    default: break;
  }
  switch (d->flags & BD_VPLACE) {
    case BD_TOP: p.y = short(place->top - box.top); break;
    case BD_BOTTOM: p.y = short(place->bottom - box.bottom); break;
    default: break;
  }

  GuiClip saved;
  Rect clip;
  if (!gui_clip_to(area, &saved, &clip)) return;
  k.draw(d, hl, p, &clip);
  if (d->flags & BD_OUTLINE) {
    // The outline follows place, not area, and the clip cuts it. Outlining area would leave lines
    // inside the gadget after a partial redraw.
    grd_canvas->gc.fcolor = TheGUIstyle->frame_color;
    grd_canvas_table->box(place->left, place->top, place->right, place->bottom);
  }
  if (hl && (d->flags & BD_XOR_HILITE)) {
    // The fill type is not part of GuiClip, so it is put back by hand. The clip matters here,
    // since a second XOR over pixels outside area would take their highlight off again.
    const int32_t saved_fill = grd_canvas->gc.fill_type;
    gr_set_fill_type(FILL_XOR);
    fill(TheGUIstyle->hilite_color, place);
    gr_set_fill_type(saved_fill);
  }

  gui_clip_restore(&saved);
}

void buttondisplay_draw(_ButtonGadg* g, const ButtonDisplay* d, const Rect* r) {
  if (r) buttondisplay_draw_part(g, d, r, r);
}

void gadget_draw_look(_ButtonGadg* g, const ButtonDisplay* d, const Rect* place, const Rect* area) {
  // The order matters: the cursor leaves the area first, and set-up must precede the clear because
  // it may choose the canvas that the clear and the look draw on. d is read here, so it must not
  // be null.
  CursorHide(area);
  gui_context_setup(area);
  if (!(d->flags & BD_KEEP_BG)) gui_context_clear(area);
  buttondisplay_draw_part(g, d, place, area);
  gui_context_done();
  CursorShow(area);
}
