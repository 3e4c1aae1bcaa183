# A 100 MB download from the local FTP server through Inet, against the curl command line.
add_executable(transfer_bench transfer/DownloadBench.cpp)
target_link_libraries(transfer_bench PRIVATE
    velmaro_build_options velmaro::transfer velmaro::test_support_ftp benchmark::benchmark Qt6::Core)
set_target_properties(transfer_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
