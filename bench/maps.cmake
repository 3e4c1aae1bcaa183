# Both maps redrawn after a keystroke on the real data: the full redraw and the cached renderer.
add_executable(maps_bench maps/MapsBench.cpp)
target_link_libraries(maps_bench PRIVATE
    velmaro_build_options velmaro::maps velmaro::test_support_maps velmaro::engine velmaro::catalogue velmaro::dbbuild
    benchmark::benchmark Qt6::Gui)
target_compile_definitions(maps_bench PRIVATE VELMARO_DATA_DIR="${VELMARO_DATA_DIR}")
set_target_properties(maps_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
