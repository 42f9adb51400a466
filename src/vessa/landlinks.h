// The land's call into the mesh, which is built on top of it: the detail
// setting sizes the mesh's arrays. The mesh installs its routine here; until
// it does, the call does nothing.
#pragma once

struct LandLinks {
  void (*mesh_setup_detail)(int* quality) = nullptr;
};

extern LandLinks land_links;
