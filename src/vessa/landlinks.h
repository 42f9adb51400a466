// The land's call into the mesh, which is built on top of it: the detail
// setting sizes the mesh's arrays. Tests may put a spy in its place.
#pragma once

#include "mesh.h"

struct LandLinks {
  void (*mesh_setup_detail)(int* quality) = Mesh::SetupDetail;
};

extern LandLinks land_links;
