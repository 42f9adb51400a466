// The panels' art in genpile/panel4.res beside the fonts: each screen's
// pictures, rectangles and tables are drawn by a writer of their own, a
// file of this folder that registers itself with a static PanelArt. The
// font program (pilefonts) runs every writer, in order of name, into the
// file it writes.
#pragma once

#include <string>

#include "res.h"

struct PanelArtPaths {
  std::string genpile;  // the game folder's language-neutral files, made before this one
  std::string fonts;    // the glyph texts (tools/pile/fontgen/fonts)
  std::string texts;    // the English string files (tools/pile/piletext/text/en)
};

using PanelArtWriter = bool (*)(ResFileNum out, const PanelArtPaths& paths);

struct PanelArt {
  PanelArt(const char* name, PanelArtWriter writer);
};

// Runs every registered writer in order of name; false, with a message on
// standard error naming the writer, at the first that fails or throws.
bool write_panel_art(ResFileNum out, const PanelArtPaths& paths);
