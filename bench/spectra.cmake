# Spectra of four limit states at 400 periods, and the report "Relazione" of a real site.
add_executable(spectra_bench spectra/SpectraBench.cpp)
target_link_libraries(spectra_bench PRIVATE
    velmaro_build_options velmaro::spectra_report velmaro::catalogue velmaro::maps velmaro_bench_support
    benchmark::benchmark Qt6::Gui)
target_compile_definitions(spectra_bench PRIVATE VELMARO_DATA_DIR="${VELMARO_DATA_DIR}")
set_target_properties(spectra_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench" AUTOMOC OFF)
