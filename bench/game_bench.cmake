# The game benchmarks load the shipped data folder, and start the game's own program.
target_compile_definitions(${target} PRIVATE GAME_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
                                             GAME_EXE="$<TARGET_FILE:beamgame>")
add_dependencies(${target} beamgame)
