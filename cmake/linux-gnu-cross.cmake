# What the cross builds share: Debian's g++-CPU-linux-gnu and the libraries
# of its cross packages, for the processor the including file names in
# BRINDLE_CROSS_CPU, whose dynamic loader is BRINDLE_CROSS_LOADER.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${BRINDLE_CROSS_CPU})
set(CMAKE_C_COMPILER ${BRINDLE_CROSS_CPU}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${BRINDLE_CROSS_CPU}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${BRINDLE_CROSS_CPU}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests, and the program they start, run under qemu-user, which is
# handed the loader itself since binfmt_misc may be missing. qemu's -L would
# also do, but it shows the sysroot in place of / to every lookup.
set(BRINDLE_CROSS_ROOT /usr/${BRINDLE_CROSS_CPU}-linux-gnu)
find_program(BRINDLE_QEMU qemu-${BRINDLE_CROSS_CPU})
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRINDLE_QEMU}
    ${BRINDLE_CROSS_ROOT}/lib/${BRINDLE_CROSS_LOADER} --library-path ${BRINDLE_CROSS_ROOT}/lib)
