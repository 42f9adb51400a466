// The UI toolkit as a whole.
#pragma once

#include "cursors.h"
#include "event.h"
#include "hotkey.h"
#include "region.h"
