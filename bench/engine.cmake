# One site computation from texts to texts on the real grid, database access included; the
# result number texts alone beside their general route.
add_executable(engine_bench engine/SiteComputationBench.cpp engine/NumberTextBench.cpp)
target_link_libraries(engine_bench PRIVATE
    velmaro_build_options velmaro::engine velmaro_bench_support benchmark::benchmark)
target_compile_definitions(engine_bench PRIVATE VELMARO_DATA_DIR="${VELMARO_DATA_DIR}")
set_target_properties(engine_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench" AUTOMOC OFF)
