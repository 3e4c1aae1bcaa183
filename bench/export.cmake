# "Esporta in Excel" from the click to the written file: four site computations on the real
# grid, the template copied, patched and renamed into place (the spreadsheet program not started).
add_executable(export_bench export/ExportBench.cpp)
target_link_libraries(export_bench PRIVATE
    velmaro_build_options velmaro::export velmaro::engine velmaro_bench_support benchmark::benchmark)
target_compile_definitions(export_bench PRIVATE
    VELMARO_DATA_DIR="${VELMARO_DATA_DIR}" VELMARO_PROGRAM_DIR="${VELMARO_PROGRAM_DIR}")
set_target_properties(export_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench" AUTOMOC OFF)
add_dependencies(export_bench velmaro_template)
