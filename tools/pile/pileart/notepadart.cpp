#include "notepadart.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "2d.h"
#include "font.h"
#include "layouts.h"
#include "notepad.h"
#include "pileres.h"

namespace {

constexpr int kNotepadItem = 4;
// Paper, rules, margin, binding, rings, the shaded edge.
const Bytes kColours = {250, 232, 120, 128, 156, 210, 206, 58, 48, 96, 64, 40, 176, 176, 168, 196, 164, 72};

// The height of a line of text in the alternative font of a video mode,
// the one a pad is written in unless a course asks otherwise; 0 without
// the font.
int line_height(int r) {
  const Id id = Id(alt_instruct_fonts[r]);
  const void* data = ResLockData(id);
  const bool valid = data && gr_font_valid(data, ResSize(id));
  const int h = valid ? gr_font_string_height(static_cast<const grs_font*>(data), "x") : 0;
  if (data) ResUnlockData(id);
  return h;
}

Bytes notepad_item(int w, int h, int r, int pitch) {
  std::vector<uint8_t> px(size_t(w) * size_t(h), NOTEPAD_PAPER);
  auto at = [&](int x, int y) -> uint8_t& { return px[size_t(y) * size_t(w) + size_t(x)]; };
  const int text_x = np_text_loc_x[r], text_y = np_text_loc_y[r];
  // The binding across the top, well clear of the text's first line, with
  // its rings.
  const int binding = std::max(2, text_y / 3);
  for (int y = 0; y < std::min(binding, h); y++)
    for (int x = 0; x < w; x++) at(x, y) = NOTEPAD_BINDING;
  const int ring = std::max(1, binding / 2), step = std::max(4 * ring, w / 8);
  for (int cx = step / 2; cx + ring < w; cx += step)
    for (int y = binding - ring; y < std::min(binding + ring, h); y++)
      for (int x = cx - ring / 2; x <= cx + ring / 2; x++) at(x, y) = NOTEPAD_RING;
  // Rules under the lines of text, and the margin left of it.
  for (int y = text_y + pitch; y < h - 1; y += pitch)
    for (int x = 0; x < w; x++) at(x, y) = NOTEPAD_RULE;
  if (text_x >= 2)
    for (int y = binding + ring; y < h; y++) at(text_x - 2, y) = NOTEPAD_MARGIN;
  for (int y = binding; y < h; y++) at(w - 1, y) = NOTEPAD_EDGE;
  for (int x = 0; x < w; x++) at(x, h - 1) = NOTEPAD_EDGE;

  const uint32_t record_at = RefTableSize(1) + uint32_t(PILE_FRAME_HEADER + px.size());
  return pile_frame_item(w, h, px, record_at, pile_palette_record(NOTEPAD_PAPER, kColours));
}

}  // namespace

bool write_notepad_art(ResFileNum out, const std::string& genpile) {
  const std::string fonts = genpile + "/panel4.res";
  const ResFileNum f = ResOpenResFile(fonts.c_str(), ROM_READ);
  int pitch[LAYOUT_RESOLUTIONS];
  for (int r = 0; r < LAYOUT_RESOLUTIONS; r++) pitch[r] = f >= 0 ? line_height(r) : 0;
  if (f >= 0) ResCloseResFile(f);
  for (int r = 0; r < LAYOUT_RESOLUTIONS; r++)
    if (pitch[r] <= 0) {
      std::fprintf(stderr, "pileart: no notepad font %d in %s\n", alt_instruct_fonts[r], fonts.c_str());
      return false;
    }
  for (int a = 0; a < LAYOUT_AIRCRAFT; a++)
    for (int r = 0; r < LAYOUT_RESOLUTIONS; r++) {
      const LayoutRect e9 = layout_rect(a, r, kNotepadItem);
      const Bytes item = notepad_item(e9.right - e9.left, e9.bottom - e9.top, r, pitch[r]);
      if (!pile_write_compound(out, Id(notepad_art[a] + r), {item})) return false;
    }
  return true;
}
