// Inside the 3D library: the point-making operations report a pool that
// cannot give them what they need through this.
#pragma once

void g3_pool_exhausted();
