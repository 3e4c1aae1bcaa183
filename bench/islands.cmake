# Deciding on which island of the islands' table a site lies, on the real outlines.
add_executable(islands_bench engine/IslandsBench.cpp)
target_link_libraries(islands_bench PRIVATE
    velmaro_build_options velmaro::engine velmaro_bench_support benchmark::benchmark)
target_compile_definitions(islands_bench PRIVATE VELMARO_DATA_DIR="${VELMARO_DATA_DIR}")
set_target_properties(islands_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench" AUTOMOC OFF)
