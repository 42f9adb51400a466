// The language's string file and the lookup of its texts. A text is
// addressed by a resource reference: string resource id << 16 | item.
#pragma once

#include "res.h"

// The file number of "strings.res", negative while it is not open.
extern int string_res_file;

// Opens "strings.res" along the resource path (fatal when it cannot) and
// makes %S of the library's printf print the text of a reference.
void init_strings();
void shutdown_strings();

// With a buffer: at most length - 1 characters of the text, terminated, in
// the buffer (null when the item cannot be locked). Without: the item
// itself. A reference past its resource's items, or to no string
// resource, gives an empty text.
const char* get_string(Ref ref, char* buffer, int length);
// The item itself, no copy; an empty text when there is no such text.
const char* get_temp_string(Ref ref);
