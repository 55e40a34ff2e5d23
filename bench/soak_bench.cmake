# The soak plays the shipped data folder.
target_compile_definitions(${target} PRIVATE GAME_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
