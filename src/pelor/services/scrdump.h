// The screen dump: the screen as the next free "dump0000.pcx" in the
// current folder, named on the on-screen line.
#pragma once

// 0, or 7 when there is no memory for a copy of the screen (shown on the
// on-screen line); a full disk is only reported on the line.
int scrdump();
