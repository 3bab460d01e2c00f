# What an installation carries besides the programs: the license, the
# manual pages and the shell completion. The CLI-only build installs these
# too, so they live here rather than with the dialog's resources.
include(GNUInstallDirs)
find_program(GZIP gzip)

# The package's name decides where Debian looks for its copyright file.
if(MORVANE_BUILD_GUI)
    set(MORVANE_PACKAGE_NAME morvane)
else()
    set(MORVANE_PACKAGE_NAME morvane-cli)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${MORVANE_PACKAGE_NAME}
    RENAME copyright)

if(MORVANE_BUILD_CLI)
    install(FILES ${PROJECT_SOURCE_DIR}/res/morvane-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME morvane-cli)

    # The manual page is made from the program's own --help and --version,
    # so it cannot drift from them, with the sections the help has no room
    # for (res/morvane-cli.h2m). It needs the built program to run here.
    # Pages are installed compressed (-n: no name or time stamp inside, so
    # that the same sources make the same package).
    find_program(HELP2MAN help2man)
    if(HELP2MAN AND GZIP AND NOT CMAKE_CROSSCOMPILING)
        set(cli_man ${PROJECT_BINARY_DIR}/man/morvane-cli.1)
        add_custom_command(OUTPUT ${cli_man}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section 1
                    --name "make large files of random test data"
                    --include ${PROJECT_SOURCE_DIR}/res/morvane-cli.h2m
                    --output ${cli_man}
                    "${PROJECT_SOURCE_DIR}/cmake/cli-help-for-man.sh $<TARGET_FILE:morvane-cli>"
            COMMAND ${GZIP} -9nf ${cli_man}
            DEPENDS morvane-cli ${PROJECT_SOURCE_DIR}/cmake/cli-help-for-man.sh
                    ${PROJECT_SOURCE_DIR}/res/morvane-cli.h2m
            COMMENT "Manual page of morvane-cli"
            VERBATIM)
        set(man_pages ${cli_man}.gz)
        install(FILES ${cli_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    elseif(NOT CMAKE_CROSSCOMPILING)
        message(WARNING "help2man not found: morvane-cli's manual page is not built")
    endif()
endif()

if(MORVANE_BUILD_GUI AND GZIP AND NOT CMAKE_CROSSCOMPILING)
    set(gui_man ${PROJECT_BINARY_DIR}/man/morvane.1)
    add_custom_command(OUTPUT ${gui_man}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/res/morvane.1 ${gui_man}
        COMMAND ${GZIP} -9nf ${gui_man}
        DEPENDS ${PROJECT_SOURCE_DIR}/res/morvane.1
        VERBATIM)
    list(APPEND man_pages ${gui_man}.gz)
    install(FILES ${gui_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(man_pages)
    add_custom_target(man_pages ALL DEPENDS ${man_pages})
endif()
