// pilefront: writes the game folder's front-end files into GENPILE.
//   pilefront GENPILE TEXTS
// terr4.res: the clubhouse palette 155, its inverse 160, the lighting
// tables 6700 + 2L (the game's own builder over that palette) and the wall
// textures 5049..5097, the title 291 with its palette 290, the frame 293
// round the view with its palette 292. layres.res: empty. fontres.res: the
// vector font 150. For each location L its file "fboNNres.res" (NN: L in two octal digits): the building 20,
// its boards' texts, the panorama 10300 + 2L and its palette 10301 + 2L.
// TEXTS: the English string files, where the locations' names are.
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "pileaircraft.h"
#include "fighters.h"
#include "frontpile.h"
#include "ltable.h"
#include "pileres.h"
#include "piletext.h"
#include "qzbytes.h"
#include "tours.h"
#include "res.h"

namespace {

using namespace frontpile;

// Lowest point and reach of each aircraft's exterior, from its header's
// box (metres, body axes).
void aircraft_sizes(AircraftSize (&out)[5]) {
  for (int a = 0; a < 5; a++) {
    const Bytes m = pilemodels::build_aircraft(a).exterior;
    auto at = [&](size_t o) { return GetLE32s(&m[o]) / 65536.0; };
    const double hi_x = at(8), hi_y = at(12), lo_x = at(20), lo_y = at(24), lo_z = at(28);
    out[a].bottom = lo_z;
    out[a].reach = std::max({std::fabs(hi_x), std::fabs(hi_y), std::fabs(lo_x), std::fabs(lo_y)});
  }
}

bool write_terr4(ResFileNum f) {
  const Bytes palette = front_palette();
  bool ok = pile_write_plain(f, kPaletteRes, palette) &&
            pile_write_plain(f, kInverseRes, inverse_palette(palette), 0, RDF_LZW);
  make_lighting_table_from_pal(palette.data());
  for (int l = 0; l < kLocations && ok; l++)
    ok = pile_write_plain(f, Id(kLightingRes + 2 * l), dither_lighting_table, LIGHTING_TABLE_BYTES, 0, RDF_LZW);
  for (const Resource& w : wall_textures(palette)) ok = ok && pile_write_plain(f, Id(w.id), w.bytes, 0, RDF_LZW);
  return ok && pile_write_plain(f, kTitlePaletteRes, title_palette()) &&
         pile_write_plain(f, kTitleRes, title_picture(), 0, RDF_LZW) &&
         pile_write_plain(f, kFramePaletteRes, frame_palette()) &&
         pile_write_plain(f, kFrameRes, frame_picture(), 0, RDF_LZW) &&
         pile_write_compound(f, kFighterPaletteRes, {fighter_palette()}) && pile_write_compound(f, kFighterRes, fighter_sprites());
}

bool write_location(ResFileNum f, int l, const std::string& name, const AircraftSize (&sizes)[5]) {
  bool ok = pile_write_plain(f, 20, building(l, sizes)) &&
            pile_write_plain(f, Id(kPanoramaRes + 2 * l), panorama(l), 0, RDF_LZW) &&
            pile_write_plain(f, Id(kPanoramaRes + 2 * l + 1), panorama_palette(l));
  for (const Resource& t : text_pages(l, name)) ok = ok && pile_write_plain(f, Id(t.id), t.bytes);
  return ok;
}

// Written under another name and moved into place whole, so a failed run
// leaves no half file for the build to take as done.
bool write_file(const std::string& name, const std::function<bool(ResFileNum)>& body) {
  const std::string part = name + ".part";
  const ResFileNum out = ResOpenResFile(part.c_str(), ROM_CREATE);
  if (out < 0) {
    std::fprintf(stderr, "pilefront: cannot create %s\n", part.c_str());
    return false;
  }
  bool ok = false;
  try {
    ok = body(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pilefront: %s\n", e.what());
  }
  if (ResCloseResFile(out) != 0) ok = false;
  if (!ok || std::rename(part.c_str(), name.c_str()) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "pilefront: cannot write %s\n", name.c_str());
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
  ResStartup();
  bool ok = false;
  try {
    const std::vector<std::string> names = piletext_location_names(argv[2]);
    AircraftSize sizes[5];
    aircraft_sizes(sizes);
    ok = write_file(folder + "/terr4.res", write_terr4) &&
         write_file(folder + "/fontres.res", [](ResFileNum f) { return pile_write_plain(f, 150, font_resource()); }) &&
         write_file(folder + "/layres.res", [](ResFileNum) { return true; });
    for (int l = 0; l < kLocations && ok; l++) {
      char name[32];
      std::snprintf(name, sizeof name, "/fbo%o%ores.res", l / 8, l % 8);
      ok = write_file(folder + name, [&](ResFileNum f) { return write_location(f, l, names[size_t(l)], sizes); }) &&
           write_tour(folder, l, building(l, sizes));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pilefront: %s\n", e.what());
    ok = false;
  }
  ResShutdown();
  return ok ? 0 : 1;
}
