# CLI11 for cross builds. The library is headers only and the same for
# every target, so the build machine's copy serves; it is copied into the
# build tree so that no other header of the build machine comes along.
find_path(MORVANE_CLI11_HOST_INCLUDE CLI/CLI.hpp
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT MORVANE_CLI11_HOST_INCLUDE)
    set(CLI11_FOUND FALSE)
    set(CLI11_NOT_FOUND_MESSAGE "CLI/CLI.hpp not found on the build machine (Debian: libcli11-dev)")
    return()
endif()
file(COPY ${MORVANE_CLI11_HOST_INCLUDE}/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11-headers)
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/cli11-headers)
endif()
set(CLI11_FOUND TRUE)
