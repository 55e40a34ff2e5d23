# The physics benchmark steps raw Bullet beside the engine layer.
find_package(Bullet REQUIRED)
target_include_directories(${target} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
target_link_libraries(${target} PRIVATE ${BULLET_LIBRARIES})
