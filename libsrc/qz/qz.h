// Everything of the base library.
#pragma once
#include "datapath.h"
#include "dbg.h"
#include "exitmsg.h"
#include "memall.h"
#include "memstack.h"
#include "qzpath.h"
#include "qzsprintf.h"
#include "tmpalloc.h"
