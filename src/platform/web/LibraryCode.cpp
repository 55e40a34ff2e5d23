// The bodies of the single-header libraries, which the desktop takes from Debian's shared
// libraries (libstb, libtinyobjloader) and the browser build compiles in.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define TINYOBJLOADER_IMPLEMENTATION

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
#include <stb/stb_vorbis.h>
#include <tiny_obj_loader.h>
