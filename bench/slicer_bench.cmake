# CGAL is the reference the slicer is measured against: benchmarks only (Debian libcgal-dev).
find_package(CGAL REQUIRED)
target_link_libraries(${target} PRIVATE CGAL::CGAL)
# CGAL's headers are not warning-clean under our flags.
target_compile_options(${target} PRIVATE -Wno-pedantic -Wno-unused-parameter)
