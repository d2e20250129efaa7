# Cross build for big-endian s390x Linux (Debian package g++-s390x-linux-gnu).
set(BRINDLE_CROSS_CPU s390x)
set(BRINDLE_CROSS_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
