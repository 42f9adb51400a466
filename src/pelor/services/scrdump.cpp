/*
 * Saves the screen canvas as a numbered PCX file in the current folder and reports the outcome on
 * the on-screen line. The picture is encoded in memory before the file is opened, so an encoding
 * failure creates no file. The display device stays locked from the making of the image until the
 * file is done.
 */
#include "scrdump.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "2d.h"
#include "image.h"
#include "loopserv.h"
#include "memall.h"
#include "onscreen.h"
#include "pelorglob.h"
#include "pelortools.h"
#include "qzpath.h"
#include "wsdisp.h"

namespace {

constexpr Fixpoint shown = Fixpoint::from_int(7);

// Whether a block of n bytes can be had, fatal allocation failures off
// meanwhile.
bool can_allocate(size_t n) {
  // The checking state and its fatal flag are read first so that both can be put back after the
  // trial allocation.
  const bool checking = mem_current.alloc == MallocChecked;
  const uint8_t fatal = MemCheckingFatal();
  if (checking) MemDisableChecking();
  void* p = MemAlloc(n);
  MemFree(p);
  if (checking) MemEnableChecking(fatal);
  return p != nullptr;
}

// The picture encoded in memory, then written: a short write is a full
// disk, never a fatal error.
bool write_dump(const ByteImage& image, const char* name) {
  char* bytes = nullptr;
  size_t length = 0;
  FILE* mem = open_memstream(&bytes, &length);
  if (!mem) return false;
  const int bad = image.write_pcx(name, mem);
  // The stream's buffer and length are final only after this close; the buffer then belongs to the
  // caller and is released with free.
  fclose(mem);
  std::unique_ptr<char, void (*)(void*)> hold(bytes, free);
  if (bad) return false;
  FILE* f = qz_fopen(name, "wb");
  if (!f) return false;
  const bool whole = fwrite(bytes, 1, length, f) == length;
  // The close is tested too, since buffered bytes may reach the disk only then, and it comes first
  // so that a short write also closes the file.
  return fclose(f) == 0 && whole;
}

}  // namespace

int scrdump() {
  grs_canvas* screen = grd_screen_canvas;
  if (!screen) return 7;
  if (!can_allocate(size_t(screen->bm.w) * size_t(screen->bm.h))) {
    start_onscreen_text_str("Insufficient mem to scrdump", shown);
    return 7;
  }
  if (gIComDevice) gIComDevice->Lock();
  gr_cset_cliprect(screen, 0, 0, screen->bm.w, screen->bm.h);
  {
    ByteImage image(screen);
    static const uint8_t black[Palette::bytes] = {};
    Palette palette(grd_pal ? grd_pal : black);
    image.palette = &palette;
    // The palette is a local object, so the image must not release it.
    image.owns_palette = 0;
    Datapath here = {};
    DatapathAddOne(&here, ".");
    char name[] = "dump0000.pcx";
    // The digits are octal, so dump0007.pcx is followed by dump0010.pcx.
    if (!next_number_dpath_fname(&here, name)) {
      start_onscreen_text_str("No free name for dump0000.pcx", shown);
    } else if (write_dump(image, name)) {
      start_onscreen_text_str(name, shown);
    } else {
      start_onscreen_text_str(pelor_space_message(), shown);
      // Whatever part of the file was written is removed, which frees its name again.
      del_file(name);
    }
    DatapathFree(&here);
  }
  if (gIComDevice) gIComDevice->Unlock();
  return 0;
}
