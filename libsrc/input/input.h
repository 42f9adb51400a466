// The input library as a whole.
#pragma once

#include "defehand.h"
#include "evhandler.h"
#include "kb.h"
#include "mouse.h"
