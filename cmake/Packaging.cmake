# Debian packages made by CPack from an ordinary build (cpack -G DEB in the
# build directory). The full build makes "morvane", both programs with the
# desktop files; the GUI-off build makes "morvane-cli" for servers. The two
# hold the same /usr/bin/morvane-cli, so the full one replaces the other.
set(CPACK_PACKAGE_NAME ${MORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The MORVANE authors")
set(CPACK_PACKAGE_CONTACT "The MORVANE authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# <name>_<version>_<arch>.deb, the version with all four of its parts.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MORVANE_HOMEPAGE})
if(MORVANE_BUILD_GUI)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "create large files of random test data for load testing")
    set(CPACK_PACKAGE_DESCRIPTION
        "MORVANE writes large files of random test data for load tests: TEXT\n"
        "files of records of random characters, or CSV files of records of\n"
        "fixed-width fields. One dialog (Japanese user interface) sets the\n"
        "counts and lengths and writes the file with a progress bar. The\n"
        "command-line program morvane-cli makes the same files without a window.")
    # The shared libraries give most of the list. The dialog's font and Qt's
    # display plugins are loaded by name at run time, so no library check
    # can find them.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins")
    # Qt's own texts (edit menus, box buttons) in Japanese; without the
    # catalogue the program still starts, with those texts in English.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS morvane-cli)
    set(CPACK_DEBIAN_PACKAGE_REPLACES morvane-cli)
    set(CPACK_DEBIAN_PACKAGE_PROVIDES morvane-cli)
else()
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make large files of random test data (command line)")
    set(CPACK_PACKAGE_DESCRIPTION
        "morvane-cli writes large files of random test data for load tests:\n"
        "TEXT files of records of random characters, or CSV files of records of\n"
        "fixed-width fields, byte for byte the files of the MORVANE dialog,\n"
        "without a window or a user-interface library.")
endif()
# CPack puts the summary first, then these lines. No semicolons: they would
# split the text as a CMake list.
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
unset(CPACK_PACKAGE_DESCRIPTION)

set(CPACK_GENERATOR DEB)
include(CPack)
