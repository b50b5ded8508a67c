# Cross build for i686-linux-gnu with Debian's cross compiler; tests run under qemu-user.
# GoogleTest, MPFR and GMP for the target come from Debian's i386 packages, unpacked by
# tools/setup-cross.sh into GON_CROSS_SYSROOT (no foreign-architecture install needed).
set(GON_CROSS_TRIPLET i686-linux-gnu)
set(GON_CROSS_MULTIARCH i386-linux-gnu)
set(GON_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
