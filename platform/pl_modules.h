// Libraries "loaded at run time" are our own built-in modules, found by
// name in a table, so the shell's choices and messages stay as they were.
#pragma once

typedef struct PlatModule* PlatModuleHandle;

PlatModuleHandle plat_load_module(const char* name);  // null when absent
void* plat_get_proc(PlatModuleHandle module, const char* name);
void plat_free_module(PlatModuleHandle module);
int plat_module_load_count(const char* name);  // modules loaded and not freed

// Tests take a module or one of its functions away (func null: the module).
void plat_module_set_missing(const char* module, const char* func, bool missing);

// The built-in modules' functions.
// "ddraw.dll" DirectDrawCreate: starts the display; DD_OK (0) on success,
// else a display result (pl_display.h).
typedef int (*PlatDirectDrawCreateFn)();
// "wing32.dll" WinGCreateDC: starts the display; non-zero on success.
typedef int (*PlatWinGCreateDCFn)();
// "wing32.dll" WinGCreateBitmap: an 8-bit surface (plat_surface_create).
typedef struct PlatSurface* (*PlatWinGCreateBitmapFn)(int w, int h);
