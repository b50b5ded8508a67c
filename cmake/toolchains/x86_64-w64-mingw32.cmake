# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads variant), linked
# statically so that the executables need no DLL beside them; run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# The header-only libraries (CLI11, JSON) come unpacked from Debian's packages by
# tools/setup-cross.sh; GMP, MPFR and GoogleTest, which Debian has not for mingw-w64, built
# there from Debian's sources into usr/ of the same folder.
get_filename_component(_gon_source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(GON_CROSS_SYSROOT ${_gon_source_dir}/build/cross/sysroot/x86_64-w64-mingw32
    CACHE PATH "Unpacked target packages (tools/setup-cross.sh)")
if(NOT IS_DIRECTORY "${GON_CROSS_SYSROOT}/usr/include")
  message(FATAL_ERROR "GON_CROSS_SYSROOT='${GON_CROSS_SYSROOT}' is empty: run tools/setup-cross.sh")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${GON_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
