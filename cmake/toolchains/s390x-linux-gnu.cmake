# Cross build for s390x-linux-gnu with Debian's cross compiler; tests run under qemu-user.
# GoogleTest, MPFR and GMP for the target come from Debian's s390x packages, unpacked by
# tools/setup-cross.sh into GON_CROSS_SYSROOT (no foreign-architecture install needed).
set(GON_CROSS_TRIPLET s390x-linux-gnu)
set(GON_CROSS_MULTIARCH s390x-linux-gnu)
set(GON_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
