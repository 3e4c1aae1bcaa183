# One tick of Downloader's progress display: measure the growing file, compute the texts.
add_executable(downloader_bench downloader/ProgressTickBench.cpp)
target_link_libraries(downloader_bench PRIVATE
    velmaro_build_options velmaro::downloader benchmark::benchmark Qt6::Core)
set_target_properties(downloader_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
