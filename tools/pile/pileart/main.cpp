// pileart: writes the game folder's genpile/scrnres.res and
// genpile/cokres.res.
//   pileart GENPILE TEXTS
// scrnres.res: the title banner, its palette 7400 and its picture 7401,
// drawn in code; the flight lighting tables 6701 + 2L (L = 0..10), the
// game's own builder run over catalogue L's palette, read from the
// catalogues already in GENPILE (a location's two catalogues must share
// that palette, since one table serves both); the loading pictures 1563
// and 1585..1589, drawn in code.
// The front end's banners 1501..1512 (the locations' names, from TEXTS, the
// English string files) also go into scrnres.res. demo.res: the farewell
// pictures 10340 and 10341.
// cokres.res: the sun 10050, in the flight palette's sun colours; the
// cockpits' screen layouts 10151..10170; the half-screen and full-screen
// cockpits' dial art (dialart.h); the instrument panel's pictures
// 10051..10070 and their palettes 10071..10090 (panel2d.h); the 3D
// cockpit's dial rectangles 10040..10044, from the table the interior
// textures are painted at; the instructor's notepad pictures 7551..7570;
// the recorder display's artwork 7546..7550; the instructor's edge arrows
// 1118.
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arrows.h"
#include "banner.h"
#include "cokrects.h"
#include "dialart.h"
#include "gndskulart.h"
#include "layouts.h"
#include "loading.h"
#include "ltable.h"
#include "notepadart.h"
#include "palette.h"
#include "panel2d.h"
#include "pileres.h"
#include "piletext.h"
#include "res.h"
#include "sun.h"
#include "vcrart.h"
#include "world.h"

namespace {

constexpr int kLocations = 11;
constexpr Id kFlightLighting = 6701;
constexpr Id kBannerPalette = 7400, kBanner = 7401;
constexpr Id kSun = 10050;
constexpr Id kArrows = 1118;
constexpr Id kLocationBanners = 1501;  // + location; the twelfth has no location
constexpr int kBanners = 12;
constexpr Id kFarewells = 10340;

// Palette 2048 of one catalogue, or null.
std::unique_ptr<Palette> catalogue_palette(const std::string& folder, int location, int smallp) {
  const std::string name = folder + "/" + world_catalogue_name(location, smallp);
  const ResFileNum f = ResOpenResFile(name.c_str(), ROM_READ);
  if (f < 0) {
    std::fprintf(stderr, "pileart: cannot open %s\n", name.c_str());
    return nullptr;
  }
  std::unique_ptr<Palette> p(Palette::read_res());
  ResCloseResFile(f);
  if (!p) std::fprintf(stderr, "pileart: %s has no palette\n", name.c_str());
  return p;
}

bool write_lighting_tables(const std::string& folder, ResFileNum out) {
  for (int l = 0; l < kLocations; l++) {
    const std::unique_ptr<Palette> small = catalogue_palette(folder, l, 1), large = catalogue_palette(folder, l, 0);
    if (!small || !large) return false;
    if (std::memcmp(small->data(), large->data(), Palette::bytes) != 0) {
      std::fprintf(stderr, "pileart: the catalogues of location %d have different palettes\n", l);
      return false;
    }
    make_lighting_table_from_pal(large->data());
    if (!pile_write_plain(out, Id(kFlightLighting + 2 * l), dither_lighting_table, LIGHTING_TABLE_BYTES, 0,
                          RDF_LZW))
      return false;
  }
  return true;
}

bool write_banner(ResFileNum out) {
  // One item, right after a table of one.
  return pile_write_plain(out, kBannerPalette, banner_palette()) &&
         pile_write_compound(out, kBanner, {banner_item(PILE_FONT_DIR, RefTableSize(1))}, 0, RDF_LZW);
}

bool write_loading_pictures(ResFileNum out) {
  for (int k = 0; k < LOADING_PICTURES; k++)
    if (!pile_write_compound(out, Id(loading_picture_id(k)), {loading_item(k, RefTableSize(1))}, 0, RDF_LZW))
      return false;
  return true;
}

bool write_location_banners(const std::vector<std::string>& names, ResFileNum out) {
  for (int k = 0; k < kBanners; k++) {
    const std::string name = k < int(names.size()) ? names[size_t(k)] : "Velivar";
    if (!pile_write_compound(out, Id(kLocationBanners + k), {location_banner_item(PILE_FONT_DIR, name, k, RefTableSize(1))},
                             0, RDF_LZW))
      return false;
  }
  return true;
}

bool write_farewells(ResFileNum out) {
  return pile_write_compound(out, kFarewells,
                             {farewell_item(PILE_FONT_DIR, "Thanks for flying", "Velivar", false, RefTableSize(1))}, 0,
                             RDF_LZW) &&
         pile_write_compound(out, Id(kFarewells + 1),
                             {farewell_item(PILE_FONT_DIR, "Blue skies", "See you at the clubhouse", true, RefTableSize(1))},
                             0, RDF_LZW);
}

// The sun's colours are the flight palette's fixed ones, the same at every
// location: location 0's catalogue gives them.
bool write_sun(const std::string& folder, ResFileNum out) {
  const std::unique_ptr<Palette> palette = catalogue_palette(folder, 0, 0);
  return palette && pile_write_compound(out, kSun, {sun_item(RefTableSize(1), palette->data())}, 0, RDF_LZW);
}

// The dial art is drawn in the flight palette's fixed colours, location
// 0's like every location's.
bool write_dials(const std::string& folder, ResFileNum out) {
  const std::unique_ptr<Palette> palette = catalogue_palette(folder, 0, 0);
  if (!palette || !write_cockpit_dials(out, palette->data(), PILE_FONT_DIR) ||
      !write_panel2d(out, palette->data(), PILE_FONT_DIR))
    return false;
  for (int a = 0; a < 5; a++)
    if (!pile_write_compound(out, Id(pilemodels::COKPIT3D_RECTS + a), pilemodels::cockpit3d_rect_items(a)))
      return false;
  return true;
}

// Written under another name and moved into place whole, so a failed run
// leaves no half file for the build to take as done.
bool write_file(const std::string& name, const std::function<bool(ResFileNum)>& body) {
  const std::string part = name + ".part";
  const ResFileNum out = ResOpenResFile(part.c_str(), ROM_CREATE);
  if (out < 0) {
    std::fprintf(stderr, "pileart: cannot create %s\n", part.c_str());
    return false;
  }
  bool ok = false;
  try {
    ok = body(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pileart: %s\n", e.what());
  }
  if (ResCloseResFile(out) != 0) ok = false;
  if (!ok || std::rename(part.c_str(), name.c_str()) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "pileart: cannot write %s\n", name.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s GENPILE TEXTS\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<std::string> names;
  try {
    names = piletext_location_names(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pileart: %s\n", e.what());
    return 1;
  }
  ResStartup();
  const bool ok =
      write_file(folder + "/scrnres.res",
                 [&](ResFileNum out) {
                   return write_lighting_tables(folder, out) && write_banner(out) && write_loading_pictures(out) &&
                          write_location_banners(names, out) && write_lesson_cards(out, PILE_FONT_DIR);
                 }) &&
      write_file(folder + "/grschool.res", [](ResFileNum out) { return write_grschool(out, PILE_FONT_DIR); }) &&
      write_file(folder + "/demo.res", write_farewells) &&
      write_file(folder + "/cokres.res", [&](ResFileNum out) {
        return write_sun(folder, out) && write_cockpit_layouts(out) && write_dials(folder, out) &&
               write_notepad_art(out, folder) && vcrart::write(out, PILE_FONT_DIR) &&
               pile_write_compound(out, kArrows, arrow_items());
      });
  ResShutdown();
  return ok ? 0 : 1;
}
