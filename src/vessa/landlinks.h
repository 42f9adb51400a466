// The land's calls into parts of the engine that are built on top of it: the
// world-object grid, which the first land starts and its destructor stops,
// and the mesh, which the detail setting sizes. Those parts install their
// routines here; until they do, each call does nothing (and the grid counts as
// not set up).
#pragma once

struct LandLinks {
  bool (*obj_system_ready)() = nullptr;
  void (*init_obj_system)(int map_across, int map_down) = nullptr;
  void (*free_obj_system)() = nullptr;
  void (*mesh_setup_detail)(int* quality) = nullptr;
};

extern LandLinks land_links;

inline bool ObjSystemReady() { return land_links.obj_system_ready && land_links.obj_system_ready(); }
inline void InitObjSystem(int map_across, int map_down) {
  if (land_links.init_obj_system) land_links.init_obj_system(map_across, map_down);
}
inline void FreeObjSystem() {
  if (land_links.free_obj_system) land_links.free_obj_system();
}
