# Writes OUT, a header defining GAME_BUILD_ID: a hash of every source file under ROOT, the
# build type and the compiler (CONFIG), so that a replay names the code that recorded it.
# Rewritten only when the id changes.
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h" "${ROOT}/*.txt")
list(SORT files)
set(all "${CONFIG}\n")
foreach(f IN LISTS files)
  file(SHA256 "${ROOT}/${f}" h)
  string(APPEND all "${f} ${h}\n")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING "${id}" 0 16 id)
set(text "#pragma once\n#define GAME_BUILD_ID \"${id}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUT}" "${text}")
endif()
