# The table of platforms (platforms.txt) as a header for the programs, made
# at configure time: every platform's Debian architecture in the table's
# order, and the one this tree is built for, so that a run can say where it
# ran and the matrix of stored runs can order the platforms as the table
# does. The header is measure/platform_table.h, private to the measure
# layer:
#
#   include(platforms/platform_table.cmake)   after blendgrid_layer(measure ...)
#
# The platform built for is BLENDGRID_ARCH in a cross build
# (toolchain.cmake), and natively what dpkg --print-architecture says; where
# there is no dpkg, the first row whose machine is CMAKE_SYSTEM_PROCESSOR.
set(platform_table_file "${CMAKE_CURRENT_LIST_DIR}/platforms.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${platform_table_file}")

file(STRINGS "${platform_table_file}" platform_table_rows REGEX "^[^# \t]")
set(platform_table_names "")
set(platform_table_machines "")
foreach(row IN LISTS platform_table_rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 3 machine)
  # The program takes these names as they are, in JSON and in text.
  if(NOT name MATCHES "^[a-z0-9]+$")
    message(FATAL_ERROR "${platform_table_file}: '${name}' is no Debian architecture name")
  endif()
  list(APPEND platform_table_names "${name}")
  list(APPEND platform_table_machines "${machine}")
endforeach()

if(BLENDGRID_ARCH)
  set(platform_built "${BLENDGRID_ARCH}")
else()
  find_program(DPKG dpkg)
  set(platform_built "")
  if(DPKG)
    execute_process(COMMAND ${DPKG} --print-architecture
                    OUTPUT_VARIABLE platform_built OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE dpkg_status ERROR_QUIET)
    if(NOT dpkg_status EQUAL 0)
      set(platform_built "")
    endif()
  endif()
  if(NOT platform_built)
    list(FIND platform_table_machines "${CMAKE_SYSTEM_PROCESSOR}" machine_row)
    if(machine_row LESS 0)
      message(FATAL_ERROR "Neither dpkg nor ${platform_table_file} says which Debian architecture "
                          "${CMAKE_SYSTEM_PROCESSOR} is: add its row there")
    endif()
    list(GET platform_table_names ${machine_row} platform_built)
  endif()
endif()
if(NOT platform_built MATCHES "^[a-z0-9]+$")
  message(FATAL_ERROR "'${platform_built}' is no Debian architecture name")
endif()

list(LENGTH platform_table_names platform_table_count)
string(REPLACE ";" "\", \"" platform_table_list "${platform_table_names}")
set(platform_table_dir "${PROJECT_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${platform_table_dir}/measure/platform_table.h" @ONLY CONTENT
"// Made by CMake (platforms/platform_table.cmake) from platforms/platforms.txt:
// edit the table, not this.
#pragma once

#include <array>
#include <string_view>

namespace blendgrid {

// The Debian architecture that this program was built for.
constexpr std::string_view kBuiltPlatform = \"@platform_built@\";

// Every platform of the table, in its order.
constexpr std::array<std::string_view, @platform_table_count@> kTabledPlatforms = {
    \"@platform_table_list@\"};

}  // namespace blendgrid
")
target_include_directories(blendgrid_measure PRIVATE "${platform_table_dir}")
