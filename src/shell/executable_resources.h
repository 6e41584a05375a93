#pragma once
// The pictures the executable carries in its read-only data, painted by our own build step
// (resource_art/make_resource_art.cpp): the loading picture, the settings dialog's bitmap 160
// and the window's icon 102, each as the bytes of an image file.
#include <cstddef>

extern const unsigned char loadingPictureJpeg[];
extern const std::size_t loadingPictureJpegSize;
extern const unsigned char dialogBitmap160[];
extern const std::size_t dialogBitmap160Size;
extern const unsigned char windowIcon102[];
extern const std::size_t windowIcon102Size;
