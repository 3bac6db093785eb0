# Cross build for Debian's s390x, a big-endian architecture, against the
# sysroot that scripts/s390x-sysroot.sh makes; the programs and their tests
# run under qemu-s390x-static.
#
#   cmake -S . -B build/s390x --toolchain cmake/s390x-linux-gnu.cmake \
#         -DBLENDGRID_S390X_SYSROOT=/path/to/sysroot
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

set(BLENDGRID_S390X_SYSROOT "$ENV{BLENDGRID_S390X_SYSROOT}" CACHE PATH "The s390x sysroot")
if(NOT BLENDGRID_S390X_SYSROOT OR NOT EXISTS "${BLENDGRID_S390X_SYSROOT}/usr/include/SDL/SDL.h")
  message(FATAL_ERROR "BLENDGRID_S390X_SYSROOT must name a sysroot made by scripts/s390x-sysroot.sh")
endif()
# try_compile projects see only the environment: pass the sysroot on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BLENDGRID_S390X_SYSROOT)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_SYSROOT "${BLENDGRID_S390X_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${BLENDGRID_S390X_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading only the sysroot's .pc files and prefixing
# their paths with it.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${BLENDGRID_S390X_SYSROOT}/usr/lib/s390x-linux-gnu/pkgconfig:${BLENDGRID_S390X_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${BLENDGRID_S390X_SYSROOT}")

# CTest runs every test program through this; -L makes the sysroot the
# programs' root for the dynamic loader and their libraries.
find_program(QEMU_S390X qemu-s390x-static NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_S390X}" -L "${BLENDGRID_S390X_SYSROOT}")
