# velmaro-cli batch over every municipality and limit state on the real data, in one process.
find_package(SQLite3 REQUIRED)
add_executable(site_bench site/BatchBench.cpp site/SessionBench.cpp)
target_link_libraries(site_bench PRIVATE
    velmaro_build_options velmaro::cli_lib velmaro_bench_support SQLite::SQLite3
    benchmark::benchmark)
target_compile_definitions(site_bench PRIVATE VELMARO_DATA_DIR="${VELMARO_DATA_DIR}")
set_target_properties(site_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench" AUTOMOC OFF)
