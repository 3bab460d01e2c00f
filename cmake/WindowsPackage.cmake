# The Windows release of a Windows build (cross-built on Debian): the NSIS
# installer and the portable zip, both holding the two programs (stripped),
# LICENSE.txt and README.txt. The texts get CR LF and a byte-order mark, so
# that every Notepad shows them whole, and the Japanese as Japanese.
#
#   cmake --build build-windows --target installer portable_zip
#
# Both are made in the build directory; tools/release.sh gathers them.
if(NOT WIN32 OR NOT MORVANE_BUILD_GUI OR NOT MORVANE_BUILD_CLI)
    return()
endif()

set(MORVANE_WIN_PACKAGE morvane-${PROJECT_VERSION}-win64)
set(stage_dir ${PROJECT_BINARY_DIR}/package/${MORVANE_WIN_PACKAGE})
set(installer_path ${PROJECT_BINARY_DIR}/${MORVANE_WIN_PACKAGE}-setup.exe)
set(zip_path ${PROJECT_BINARY_DIR}/${MORVANE_WIN_PACKAGE}.zip)
set(icon_path ${PROJECT_SOURCE_DIR}/res/morvane.ico)
# The installer's PATH helper: in the installer and its uninstaller, never
# installed and not in the zip.
set(path_entry_path ${PROJECT_BINARY_DIR}/package/path-entry.exe)
# The files of both, in the order of the zip's listing.
set(MORVANE_WIN_FILES morvane.exe morvane-cli.exe LICENSE.txt README.txt)

string(ASCII 239 187 191 bom)
foreach(text LICENSE res/windows/README.txt)
    get_filename_component(name ${text} NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})
    file(READ ${PROJECT_SOURCE_DIR}/${text} content)
    file(CONFIGURE OUTPUT ${stage_dir}/${name}.txt CONTENT "${bom}${content}"
        @ONLY NEWLINE_STYLE CRLF)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/res/windows/morvane.nsi.in
    ${PROJECT_BINARY_DIR}/package/morvane.nsi @ONLY)

set(stage_programs)
foreach(program morvane morvane-cli)
    list(APPEND stage_programs ${stage_dir}/${program}.exe)
    add_custom_command(OUTPUT ${stage_dir}/${program}.exe
        COMMAND ${CMAKE_STRIP} -o ${stage_dir}/${program}.exe $<TARGET_FILE:${program}>
        DEPENDS ${program}
        VERBATIM)
endforeach()

add_custom_command(OUTPUT ${path_entry_path}
    COMMAND ${CMAKE_STRIP} -o ${path_entry_path} $<TARGET_FILE:path-entry>
    DEPENDS path-entry
    VERBATIM)

find_program(MAKENSIS makensis)
if(MAKENSIS)
    add_custom_command(OUTPUT ${installer_path}
        COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 ${PROJECT_BINARY_DIR}/package/morvane.nsi
        DEPENDS ${stage_programs} ${path_entry_path} ${PROJECT_BINARY_DIR}/package/morvane.nsi
                ${stage_dir}/LICENSE.txt ${stage_dir}/README.txt ${icon_path}
        COMMENT "Installer ${MORVANE_WIN_PACKAGE}-setup.exe"
        VERBATIM)
    add_custom_target(installer DEPENDS ${installer_path})
else()
    message(WARNING "makensis not found (Debian package nsis): no installer target")
endif()

# Dated with the release, so that the same programs make the same zip.
add_custom_command(OUTPUT ${zip_path}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_path}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_path} --format=zip
            --mtime=${MORVANE_RELEASE_DATE} -- ${MORVANE_WIN_FILES}
    WORKING_DIRECTORY ${stage_dir}
    DEPENDS ${stage_programs} ${stage_dir}/LICENSE.txt ${stage_dir}/README.txt
    COMMENT "Portable zip ${MORVANE_WIN_PACKAGE}.zip"
    VERBATIM)
add_custom_target(portable_zip DEPENDS ${zip_path})
