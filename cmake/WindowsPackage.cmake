# Windows only: deployment beside the programs and the per-user installer. Untested until it runs
# on Windows.
if(NOT WIN32)
    return()
endif()

# The Qt libraries and plug-ins beside the programs, so the program folder runs as it is.
qt_generate_deploy_app_script(TARGET velmaro_program OUTPUT_SCRIPT velmaro_deploy_script
    NO_TRANSLATIONS NO_COMPILER_RUNTIME)
install(SCRIPT "${velmaro_deploy_script}")
# The libraries of vcpkg the programs link (curl, sqlite3, libzip, libsodium, PROJ, ...).
install(TARGETS velmaro_program Starter Downloader velmaro-cli velmaro-db
    RUNTIME_DEPENDENCY_SET velmaro_runtime RUNTIME DESTINATION .)
install(RUNTIME_DEPENDENCY_SET velmaro_runtime DESTINATION .
    PRE_EXCLUDE_REGEXES "api-ms-.*" "ext-ms-.*"
    POST_EXCLUDE_REGEXES ".*[Ss]ystem32.*")
# PROJ's database of the datum conversion, found by the programs in their "proj" folder.
find_file(VELMARO_PROJ_DB proj.db PATHS "${PROJ_DIR}" "${PROJ_DIR}/../../share/proj" NO_DEFAULT_PATH)
if(VELMARO_PROJ_DB)
    install(FILES "${VELMARO_PROJ_DB}" DESTINATION proj)
else()
    message(WARNING "proj.db not found beside ${PROJ_DIR}: the datum conversion will not work")
endif()
# Qt's Italian texts for its own dialogs and buttons.
install(FILES "${QT6_INSTALL_PREFIX}/translations/qtbase_it.qm" DESTINATION translations OPTIONAL)

# A per-user NSIS installer: the programs write into their own folder and update themselves.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "Velmaro")
set(CPACK_PACKAGE_VENDOR "Velmaro")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Velmaro")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Velmaro")
set(CPACK_NSIS_DISPLAY_NAME "Velmaro")
set(CPACK_NSIS_PACKAGE_NAME "Velmaro")
set(CPACK_NSIS_MUI_ICON "${VELMARO_PROGRAM_DIR}/Velmaro.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "Velmaro.exe")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_PACKAGE_EXECUTABLES "Velmaro" "Velmaro")
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
# Per user, without administrator rights, under %LOCALAPPDATA%\Programs: CMake's own NSIS template
# with the execution level lowered, written into the build folder at configure time.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
file(READ "${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in" velmaro_nsis_template)
string(REPLACE "RequestExecutionLevel admin" "RequestExecutionLevel user"
       velmaro_nsis_template "${velmaro_nsis_template}")
string(REPLACE "SetShellVarContext all" "SetShellVarContext current"
       velmaro_nsis_template "${velmaro_nsis_template}")
file(WRITE "${CMAKE_BINARY_DIR}/nsis/NSIS.template.in" "${velmaro_nsis_template}")
file(COPY "${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.InstallOptions.ini.in"
     DESTINATION "${CMAKE_BINARY_DIR}/nsis")
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_BINARY_DIR}/nsis")
# The user's files survive an upgrade and an uninstall: the installer never ships them over an
# existing copy, and the uninstaller leaves them.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "
  IfFileExists \\\"$INSTDIR\\\\Settings.ini\\\" 0 +2
    Rename \\\"$INSTDIR\\\\Settings.ini\\\" \\\"$INSTDIR\\\\Settings.ini.keep\\\"
  IfFileExists \\\"$INSTDIR\\\\Uso.dat\\\" 0 +2
    Rename \\\"$INSTDIR\\\\Uso.dat\\\" \\\"$INSTDIR\\\\Uso.dat.keep\\\"
  IfFileExists \\\"$INSTDIR\\\\liveupdate.txt\\\" 0 +2
    Rename \\\"$INSTDIR\\\\liveupdate.txt\\\" \\\"$INSTDIR\\\\liveupdate.txt.keep\\\"
")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  IfFileExists \\\"$INSTDIR\\\\Settings.ini.keep\\\" 0 +3
    Delete \\\"$INSTDIR\\\\Settings.ini\\\"
    Rename \\\"$INSTDIR\\\\Settings.ini.keep\\\" \\\"$INSTDIR\\\\Settings.ini\\\"
  IfFileExists \\\"$INSTDIR\\\\Uso.dat.keep\\\" 0 +3
    Delete \\\"$INSTDIR\\\\Uso.dat\\\"
    Rename \\\"$INSTDIR\\\\Uso.dat.keep\\\" \\\"$INSTDIR\\\\Uso.dat\\\"
  IfFileExists \\\"$INSTDIR\\\\liveupdate.txt.keep\\\" 0 +3
    Delete \\\"$INSTDIR\\\\liveupdate.txt\\\"
    Rename \\\"$INSTDIR\\\\liveupdate.txt.keep\\\" \\\"$INSTDIR\\\\liveupdate.txt\\\"
")
include(CPack)
