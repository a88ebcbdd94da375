// What libpng calls back in both directions, for png_read.cpp and png_write.cpp alone.
#pragma once

#include <png.h>

namespace png_handlers {

// libpng's own handlers print to standard error; the callers report failures themselves, after
// the longjmp to the setjmp of the function that called libpng.
[[noreturn]] inline void jumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
inline void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace png_handlers

using png_handlers::ignoreWarning;
using png_handlers::jumpOnError;
