# CGAL is the reference the slicer is measured against: benchmarks only
# (apt-get install libcgal-dev). Without it this one benchmark is left out of the build.
find_package(CGAL QUIET)
if(CGAL_FOUND)
  target_link_libraries(${target} PRIVATE CGAL::CGAL)
  # The slicer tests' solids and checks, for the table of degenerate planes.
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/slicing/SliceKit.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/slicing)
  # CGAL's headers are not warning-clean under our flags.
  target_compile_options(${target} PRIVATE -Wno-pedantic -Wno-unused-parameter)
else()
  message(WARNING "libcgal-dev is not installed: ${target} is left out (apt-get install libcgal-dev)")
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
