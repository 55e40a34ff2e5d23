# One library per source folder. Sources are globbed so that adding a file needs no edit
# here. Component types register themselves from static initialisers, which a static archive
# would drop, so the libraries are object libraries and executables link all of them
# (game_link_whole).
function(game_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    # A folder whose code is still to come: an empty unit keeps the target usable.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE game_warnings)
endfunction()

# Every game and platform library, in dependency order, for executables and tests.
set(GAME_ALL_LIBS "" CACHE INTERNAL "")
function(game_register_lib name)
  set(GAME_ALL_LIBS ${GAME_ALL_LIBS} ${name} CACHE INTERNAL "")
endfunction()

function(game_link_whole target)
  foreach(lib ${GAME_ALL_LIBS})
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()

# Tests of one folder: tests/<folder>/*.cpp become one executable labelled <folder>.
function(game_test_folder folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname ${folder})
  add_executable(test_${tname} ${srcs})
  target_link_libraries(test_${tname} PRIVATE game_warnings game_testkit GTest::gtest GTest::gtest_main)
  game_link_whole(test_${tname})
  gtest_discover_tests(test_${tname}
    PROPERTIES LABELS ${tname}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

# The library target of a layer folder: platform/<m> -> platform_<m>, app -> game_app,
# <folder> -> game_<folder>.
function(game_layer_target folder out)
  if(folder MATCHES "^platform/(.+)$")
    set(${out} platform_${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} game_${folder} PARENT_SCOPE)
  endif()
endfunction()

# Writes the layer list for the include check: one line per folder, lowest first, with its
# target and the targets it links.
function(game_write_layers file)
  set(text "")
  foreach(folder ${ARGN})
    game_layer_target(${folder} target)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    list(JOIN links " " links)
    string(APPEND text "${folder} ${target} ${links}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()
