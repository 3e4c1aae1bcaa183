# The main window's figures: a released key to every box written, and the start-up until shown.
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/WindowBench.cpp)
set_target_properties(window_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
target_link_libraries(window_bench PRIVATE
    velmaro_build_options velmaro::window velmaro::maps_widgets velmaro::dbbuild benchmark::benchmark)
target_compile_definitions(window_bench PRIVATE VELMARO_TEST_DATA_DIR="${VELMARO_DATA_DIR}")
