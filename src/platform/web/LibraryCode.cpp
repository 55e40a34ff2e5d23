// The bodies of the single-header libraries, which the desktop takes from Debian's shared
// libraries (libstb, libtinyobjloader) and the browser and fuzz builds compile in (the
// fuzzers so that the readers are instrumented too; cmake/Decoders.cmake).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define TINYOBJLOADER_IMPLEMENTATION

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
#include <tiny_obj_loader.h>
