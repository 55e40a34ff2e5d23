# One library per source folder. Sources are globbed so that adding a file needs no edit
# here. Component types are registered by an explicit call per folder (<folder>/Registration.h),
# so the libraries are plain static archives and a program holds only what it uses.
function(game_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    # A folder whose code is still to come: an empty unit keeps the target usable.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE game_warnings)
endfunction()

# The game's libraries a target links, itself included, directly or through others.
function(game_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t} OR NOT t MATCHES "^(platform|game)_" OR t STREQUAL "game_warnings")
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(links ${t} LINK_LIBRARIES)
    if(links)
      list(APPEND todo ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Tests of one folder: tests/<folder>/*.cpp become one executable labelled <folder>, linking
# the given libraries (its folder's and what its tests include) and nothing else. The kit's
# TestLayers.cpp is built into each with the list of libraries it holds, so that it registers
# their component types and adds their engine systems, and only theirs.
function(game_test_folder folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname ${folder})
  add_executable(test_${tname} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/kit/TestLayers.cpp)
  target_link_libraries(test_${tname} PRIVATE game_warnings game_testkit GTest::gtest GTest::gtest_main ${ARGN})
  set(linked "")
  foreach(lib ${ARGN})
    game_link_closure(${lib} c)
    list(APPEND linked ${c})
  endforeach()
  list(REMOVE_DUPLICATES linked)
  foreach(lib ${linked})
    target_compile_definitions(test_${tname} PRIVATE TEST_LINKS_${lib}=1)
  endforeach()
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
