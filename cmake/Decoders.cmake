# The libraries that read outside files, as targets the game links:
#   game_vorbisfile  the Ogg Vorbis decoder (libvorbisfile over libvorbis and libogg)
#   game_stb         stb's image reader and writer and font rasteriser
#   game_tinyobj     the OBJ reader
# From Debian's shared libraries by default. The fuzz build compiles all of them from source
# with its own instrumentation, so a fault inside a reader is caught where it happens: stb and
# tinyobjloader from their headers, libogg and libvorbis from Debian's source packages, which
# GAME_OGG_SOURCE_DIR and GAME_VORBIS_SOURCE_DIR name (tools/debian-source fetches them; the
# browser build, which has no system libraries, uses the same two settings).
set(GAME_OGG_SOURCE_DIR "" CACHE PATH "unpacked libogg source package (empty: the system's library)")
set(GAME_VORBIS_SOURCE_DIR "" CACHE PATH "unpacked libvorbis source package (empty: the system's library)")

if(TARGET game_vorbisfile)
  return()
endif()
# The name the game links for a library, standing for what provides it in this build.
function(game_reader_library name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()
if(GAME_FUZZ AND NOT (GAME_OGG_SOURCE_DIR AND GAME_VORBIS_SOURCE_DIR))
  message(FATAL_ERROR "the fuzz build compiles the Ogg decoder from source: set GAME_OGG_SOURCE_DIR and "
                      "GAME_VORBIS_SOURCE_DIR (fuzz/run.sh does)")
endif()
if(GAME_OGG_SOURCE_DIR OR GAME_VORBIS_SOURCE_DIR)
  if(NOT EXISTS ${GAME_OGG_SOURCE_DIR}/src/framing.c)
    message(FATAL_ERROR "GAME_OGG_SOURCE_DIR does not hold the libogg sources: '${GAME_OGG_SOURCE_DIR}'")
  endif()
  if(NOT EXISTS ${GAME_VORBIS_SOURCE_DIR}/lib/vorbisfile.c)
    message(FATAL_ERROR "GAME_VORBIS_SOURCE_DIR does not hold the libvorbis sources: '${GAME_VORBIS_SOURCE_DIR}'")
  endif()
  # What libogg's configure step would write, for a C99 compiler.
  set(ogg_generated ${CMAKE_BINARY_DIR}/ogg-include/ogg)
  file(MAKE_DIRECTORY ${ogg_generated})
  file(CONFIGURE OUTPUT ${ogg_generated}/config_types.h CONTENT [[
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
]])
  add_library(game_ogg STATIC ${GAME_OGG_SOURCE_DIR}/src/framing.c ${GAME_OGG_SOURCE_DIR}/src/bitwise.c)
  target_include_directories(game_ogg SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/ogg-include ${GAME_OGG_SOURCE_DIR}/include)
  target_compile_options(game_ogg PRIVATE -w)
  # The decoder's part of libvorbis (the encoder's own files and tools are left out).
  set(vorbis_files mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0
      mapping0 registry codebook sharedbook lookup bitrate vorbisfile)
  list(TRANSFORM vorbis_files PREPEND ${GAME_VORBIS_SOURCE_DIR}/lib/)
  list(TRANSFORM vorbis_files APPEND .c)
  add_library(game_vorbis STATIC ${vorbis_files})
  target_include_directories(game_vorbis SYSTEM PUBLIC ${GAME_VORBIS_SOURCE_DIR}/include)
  target_include_directories(game_vorbis PRIVATE ${GAME_VORBIS_SOURCE_DIR}/lib)
  target_compile_options(game_vorbis PRIVATE -w)
  target_link_libraries(game_vorbis PUBLIC game_ogg m)
  game_reader_library(game_vorbisfile game_vorbis)
else()
  pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
  game_reader_library(game_vorbisfile PkgConfig::VORBISFILE)
endif()

if(GAME_FUZZ OR EMSCRIPTEN)
  # GAME_HEADER_ROOT: where the headers of Debian's packages are found (the browser build
  # reaches them through a folder of links).
  if(NOT GAME_HEADER_ROOT)
    set(GAME_HEADER_ROOT /usr/include)
  endif()
  add_library(game_single_headers STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/LibraryCode.cpp)
  target_include_directories(game_single_headers SYSTEM PRIVATE ${GAME_HEADER_ROOT})
  target_compile_options(game_single_headers PRIVATE -w)
  game_reader_library(game_stb game_single_headers)
  target_include_directories(game_stb SYSTEM INTERFACE ${GAME_HEADER_ROOT}/stb)
  game_reader_library(game_tinyobj game_single_headers)
else()
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  game_reader_library(game_stb PkgConfig::STB)
  find_package(tinyobjloader REQUIRED)
  game_reader_library(game_tinyobj tinyobjloader::tinyobjloader)
endif()
