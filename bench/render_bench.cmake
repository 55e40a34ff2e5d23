# The render benchmark runs the shipped data folder, wherever it is started from.
target_compile_definitions(${target} PRIVATE GAME_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
