// The containers: rectangles, hash tables, growable arrays, block heaps.
#pragma once
#include "array.h"
#include "errtype.h"
#include "hash.h"
#include "hheap.h"
#include "rect.h"
