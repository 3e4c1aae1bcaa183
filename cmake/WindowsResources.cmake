# Windows only: the programs' resources. Untested until it runs on Windows.

# velmaro_windows_resources(<target> <file name without .exe> <description>): icon, version
# information and the manifest (asInvoker, per-monitor DPI, long paths, UTF-8 code page).
function(velmaro_windows_resources target name description)
    if(NOT WIN32)
        return()
    endif()
    set(VELMARO_RESOURCE_NAME "${name}")
    set(VELMARO_RESOURCE_DESCRIPTION "${description}")
    set(VELMARO_RESOURCE_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest" "${VELMARO_RESOURCE_MANIFEST}" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in"
                   "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc" @ONLY)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}.rc" PROPERTIES
        OBJECT_DEPENDS "${VELMARO_PROGRAM_DIR}/Velmaro.ico;${VELMARO_RESOURCE_MANIFEST}")
    add_dependencies(${target} velmaro_pictures)
    # The manifest above replaces the linker's default one.
    if(MSVC)
        target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
endfunction()
