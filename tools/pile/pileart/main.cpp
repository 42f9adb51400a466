// pileart: writes the game folder's genpile/scrnres.res.
//   pileart GENPILE
// The title banner: its palette 7400 and its picture 7401, drawn in code.
// The flight lighting tables 6701 + 2L (L = 0..10) are the game's own
// builder run over catalogue L's palette, read from the catalogues already
// in GENPILE; a location's two catalogues must share that palette, since
// one table serves both.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "banner.h"
#include "ltable.h"
#include "palette.h"
#include "pileres.h"
#include "res.h"
#include "world.h"

namespace {

constexpr int kLocations = 11;
constexpr Id kFlightLighting = 6701;
constexpr Id kBannerPalette = 7400, kBanner = 7401;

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s GENPILE\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string name = folder + "/scrnres.res";
  ResStartup();
  // Written under another name and moved into place whole, so a failed run
  // leaves no half file for the build to take as done.
  const std::string part = name + ".part";
  const ResFileNum out = ResOpenResFile(part.c_str(), ROM_CREATE);
  if (out < 0) {
    std::fprintf(stderr, "pileart: cannot create %s\n", part.c_str());
    return 1;
  }
  bool ok = false;
  try {
    ok = write_lighting_tables(folder, out) && write_banner(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pileart: %s\n", e.what());
  }
  if (ResCloseResFile(out) != 0) ok = false;
  ResShutdown();
  if (!ok || std::rename(part.c_str(), name.c_str()) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "pileart: cannot write %s\n", name.c_str());
    return 1;
  }
  return 0;
}
