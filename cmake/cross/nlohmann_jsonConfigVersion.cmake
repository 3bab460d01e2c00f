# Debian's nlohmann-json3-dev is version 3.
set(PACKAGE_VERSION 3)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
