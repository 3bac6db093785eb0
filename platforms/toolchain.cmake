# Cross build for one platform of platforms.txt against the sysroot that
# platforms/sysroot.sh makes for it; the programs and their tests run as the
# row says, through platforms/run-on.sh.
#
#   cmake -S . -B build/ppc64el --toolchain platforms/toolchain.cmake \
#         -DBLENDGRID_ARCH=ppc64el -DBLENDGRID_SYSROOT=$(platforms/sysroot.sh ppc64el)
set(BLENDGRID_ARCH "$ENV{BLENDGRID_ARCH}" CACHE STRING "The Debian architecture to build for")
set(BLENDGRID_SYSROOT "$ENV{BLENDGRID_SYSROOT}" CACHE PATH "Its sysroot")
# try_compile projects see only the environment: pass both on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BLENDGRID_ARCH BLENDGRID_SYSROOT)

set(platforms_table "${CMAKE_CURRENT_LIST_DIR}/platforms.txt")
# The row whose first field is BLENDGRID_ARCH, compared as a whole string:
# the name is no pattern.
file(STRINGS "${platforms_table}" platform_rows REGEX "^[^# \t]")
set(platform_row "")
foreach(row IN LISTS platform_rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(GET fields 0 name)
  if(name STREQUAL BLENDGRID_ARCH)
    set(platform_row "${fields}")
    break()
  endif()
endforeach()
if(NOT platform_row)
  message(FATAL_ERROR "BLENDGRID_ARCH must name a platform of ${platforms_table}, not '${BLENDGRID_ARCH}'")
endif()
list(GET platform_row 1 platform_triplet)
list(GET platform_row 2 platform_compiler)
list(GET platform_row 3 platform_machine)
# How the tests run on the classic SDL there (tests/CMakeLists.txt).
list(GET platform_row 5 BLENDGRID_PLATFORM_TESTS)
if(NOT BLENDGRID_SYSROOT OR NOT EXISTS "${BLENDGRID_SYSROOT}/usr/include/SDL/SDL.h")
  message(FATAL_ERROR "BLENDGRID_SYSROOT must name a sysroot made by platforms/sysroot.sh ${BLENDGRID_ARCH}")
endif()

set(CMAKE_SYSTEM_NAME Linux)
# As uname names the machine the programs run on, so that the tests can
# expect what the reports say.
set(CMAKE_SYSTEM_PROCESSOR ${platform_machine})
set(CMAKE_LIBRARY_ARCHITECTURE ${platform_triplet})

set(CMAKE_C_COMPILER ${platform_compiler}-gcc)
set(CMAKE_CXX_COMPILER ${platform_compiler}-g++)
set(CMAKE_SYSROOT "${BLENDGRID_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${BLENDGRID_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading only the sysroot's .pc files and prefixing
# their paths with it.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${BLENDGRID_SYSROOT}/usr/lib/${platform_triplet}/pkgconfig:${BLENDGRID_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${BLENDGRID_SYSROOT}")

# CTest runs every test program through this, as run-on.sh runs any program
# of the platform.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/run-on.sh" ${BLENDGRID_ARCH} "${BLENDGRID_SYSROOT}")
