// pilesound: writes the game folder's two sound files.
//   pilesound FOLDER
// FOLDER/soundfx.res holds the flight's samples, FOLDER/fbosound.res the
// front end's samples and ambient clips.
#include <cstdio>
#include <string>

#include "pilesound.h"
#include "res.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  ResStartup();
  bool ok = true;
  for (const auto& [name, file] : {std::pair{"soundfx.res", PileSoundFile::SoundFx},
                                   std::pair{"fbosound.res", PileSoundFile::FboSound}}) {
    const std::string path = dir + "/" + name;
    if (!pilesound_write(path.c_str(), file)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      ok = false;
    }
  }
  ResShutdown();
  return ok ? 0 : 1;
}
