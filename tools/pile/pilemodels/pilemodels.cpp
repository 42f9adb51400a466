// pilemodels: writes the game folder's model file.
//   pilemodels FILE
// For each aircraft a (0..4): the exterior 6800 + a, the interiors 6805 + a
// and 6825 + a, the wreck 6810 + a (one item per piece), the ghost 6815 + a;
// their texture lists (model id + 100); the textures with their palettes
// (texture id + 200); the propeller records 6851 + a of the powered
// aircraft; the model colours 6855. The clubhouse's objects 6830..6850
// with their lists and their textures 7100..7143 (each with its palette).
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "pileaircraft.h"
#include "frontobjects.h"
#include "pileres.h"
#include "qzbytes.h"
#include "res.h"
#include "skins.h"

namespace {

using namespace pilemodels;

Bytes texture_list(const std::vector<int>& ids) {
  Bytes b(4 * (ids.size() + 1), 0);
  for (size_t i = 0; i < ids.size(); i++) PutLE32(&b[4 * i], static_cast<uint32_t>(ids[i]));
  return b;
}

bool write_all(ResFileNum f) {
  bool ok = pile_write_plain(f, 6855, vcolor_resource());
  const Bytes palette = model_palette();
  for (int a = 0; a < 5 && ok; a++) {
    const AircraftModels m = build_aircraft(a);
    ok = pile_write_compound(f, Id(6800 + a), {m.exterior}) && pile_write_compound(f, Id(6805 + a), {m.interior}) &&
         pile_write_compound(f, Id(6825 + a), {m.interior_plain}) && pile_write_compound(f, Id(6810 + a), m.pieces) &&
         pile_write_compound(f, Id(6815 + a), {m.ghost});
    const AircraftTextures t = aircraft_textures(a);
    const std::vector<int> outside(t.exterior, t.exterior + TEX_EXTERIOR_COUNT);
    ok = ok && pile_write_plain(f, Id(6900 + a), texture_list(outside)) &&
         pile_write_plain(f, Id(6910 + a), texture_list(outside)) &&
         pile_write_plain(f, Id(6905 + a), texture_list({t.panel, t.side})) &&
         pile_write_plain(f, Id(6925 + a), texture_list({t.panel}));
    for (const Texture& tx : aircraft_texture_resources(a, PILE_FONT_DIR)) {
      if (!ok) break;
      ok = pile_write_plain(f, Id(tx.id), tx.bytes) && pile_write_plain(f, Id(tx.id + 200), palette);
    }
    if (a < 4 && ok) ok = pile_write_plain(f, Id(6851 + a), prop_resource(a));
  }
  for (const FrontModel& m : front_models()) {
    if (!ok) break;
    ok = pile_write_compound(f, Id(m.id), {m.model}) && pile_write_plain(f, Id(m.id + 100), texture_list(m.textures));
  }
  for (const Texture& tx : front_texture_resources(PILE_FONT_DIR)) {
    if (!ok) break;
    ok = pile_write_plain(f, Id(tx.id), tx.bytes) && pile_write_plain(f, Id(tx.id + 200), palette);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  ResStartup();
  // Written under another name and moved into place whole.
  const std::string part = std::string(argv[1]) + ".part";
  const ResFileNum f = ResOpenResFile(part.c_str(), ROM_CREATE);
  if (f < 0) {
    std::fprintf(stderr, "%s: cannot create %s\n", argv[0], part.c_str());
    return 1;
  }
  bool ok = false;
  try {
    ok = write_all(f);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
  }
  if (ResCloseResFile(f) != 0) ok = false;
  ResShutdown();
  if (!ok || std::rename(part.c_str(), argv[1]) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
