// The pixels of the images the kit decodes or scales: a 32-bit DIB section
// that a GDI+ bitmap wraps. GDI blends straight from it and GDI+ draws on the
// same memory, so an image is held in one form only and a paint copies
// nothing. Any thread (images may be decoded off the UI thread).
#pragma once

#include <windows.h>

#include "lib_src/duilib/UIRender.h"

namespace DuiLib {

// A premultiplied-alpha image of width x height over a DIB section; null
// when either cannot be made. GDI+ must be started.
ImagePtr NewImageOnDib(UINT width, UINT height);
// The DIB section under an image NewImageOnDib made; null for any other.
// Select it into one DC at a time, on the UI thread.
HBITMAP DibOfImage(const Gdiplus::Bitmap* image);
// Forgets the image's DIB section and hands it to the caller to delete once
// the bitmap that wraps it is gone; null for an image without one.
HBITMAP TakeDibOfImage(const Gdiplus::Bitmap* image);

}  // namespace DuiLib
