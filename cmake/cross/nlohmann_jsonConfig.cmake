# nlohmann/json for cross builds (the tests read JSON with it). Headers
# only and the same for every target, so the build machine's copy serves,
# copied into the build tree as CLI11 is.
find_path(MORVANE_JSON_HOST_INCLUDE nlohmann/json.hpp
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT MORVANE_JSON_HOST_INCLUDE)
    set(nlohmann_json_FOUND FALSE)
    set(nlohmann_json_NOT_FOUND_MESSAGE
        "nlohmann/json.hpp not found on the build machine (Debian: nlohmann-json3-dev)")
    return()
endif()
file(COPY ${MORVANE_JSON_HOST_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/json-headers)
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/json-headers)
endif()
set(nlohmann_json_FOUND TRUE)
