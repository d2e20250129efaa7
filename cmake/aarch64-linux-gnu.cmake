# Cross build for arm64 Linux (Debian package g++-aarch64-linux-gnu).
set(BRINDLE_CROSS_CPU aarch64)
set(BRINDLE_CROSS_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
