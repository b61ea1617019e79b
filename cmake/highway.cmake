# SPDX-License-Identifier: MIT
# Highway, for the vector paths of the add-on and the host library: the
# target `highway` where it can be used, with HIGHWAY_FOUND set. The paths
# read pixels as bytes in stream order, which is host order only on
# little-endian processors; elsewhere they are left out and the scalar
# code does everything.
set(HIGHWAY_FOUND OFF)
if(EMSCRIPTEN)
  # Highway's headers alone, for WebAssembly SIMD, chosen when compiled: the
  # system's include folder itself cannot be on the path (its C library is
  # not this one's).
  if(EXISTS /usr/include/hwy/highway.h)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/hwy-include)
    file(CREATE_LINK /usr/include/hwy ${CMAKE_BINARY_DIR}/hwy-include/hwy SYMBOLIC)
    add_library(highway INTERFACE)
    target_include_directories(highway SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/hwy-include)
    target_compile_definitions(highway INTERFACE HWY_COMPILE_ONLY_STATIC=1)
    target_compile_options(highway INTERFACE -msimd128)
    set(HIGHWAY_FOUND ON)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HWY IMPORTED_TARGET libhwy)
  if(HWY_FOUND AND CMAKE_CXX_BYTE_ORDER STREQUAL "LITTLE_ENDIAN")
    add_library(highway INTERFACE)
    target_link_libraries(highway INTERFACE PkgConfig::HWY)
    set(HIGHWAY_FOUND ON)
  endif()
endif()
