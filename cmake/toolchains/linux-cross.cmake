# Shared part of the Linux cross toolchain files: set GON_CROSS_TRIPLET (the compiler's prefix),
# GON_CROSS_MULTIARCH (Debian's folder name for the architecture) and GON_CROSS_QEMU first.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${GON_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${GON_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GON_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${GON_CROSS_MULTIARCH})

# The unpacked Debian packages: headers in usr/include (gmp.h in its multiarch folder), static
# libraries and GoogleTest's CMake package in usr/lib/<multiarch>.
get_filename_component(_gon_source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(GON_CROSS_SYSROOT ${_gon_source_dir}/build/cross/sysroot/${GON_CROSS_MULTIARCH}
    CACHE PATH "Unpacked target packages (tools/setup-cross.sh)")
if(NOT IS_DIRECTORY "${GON_CROSS_SYSROOT}/usr/lib/${GON_CROSS_MULTIARCH}")
  message(FATAL_ERROR "GON_CROSS_SYSROOT='${GON_CROSS_SYSROOT}' holds no ${GON_CROSS_MULTIARCH} libraries: run tools/setup-cross.sh")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GON_CROSS_SYSROOT)
set(CMAKE_FIND_ROOT_PATH /usr/${GON_CROSS_TRIPLET} ${GON_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Ahead of /usr/include, which the Debian cross compilers search too (the build machine's own).
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${GON_CROSS_SYSROOT}/usr/include/${GON_CROSS_MULTIARCH} ${GON_CROSS_SYSROOT}/usr/include)

# Test executables and gtest_discover_tests run through the emulator; the target's C and C++
# run-time libraries are those of the cross compiler.
set(CMAKE_CROSSCOMPILING_EMULATOR ${GON_CROSS_QEMU} -L /usr/${GON_CROSS_TRIPLET})
