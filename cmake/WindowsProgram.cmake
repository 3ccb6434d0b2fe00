# Included by the top-level CMakeLists.txt when it builds for Windows: the core's libraries, the
# Win32 front end (pult.exe) and, with PULT_BUILD_TESTS, the rule tests as Windows programs.
# No Qt, no libcurl: the Windows program fetches over WinHTTP.
set(CMAKE_AUTOMOC OFF)
# windres, for pult.exe's icon, manifest and version.
enable_language(RC)
# toml++ is header-only: the host's copy serves, and only its own folder of the host's headers
# is seen (not the rest of /usr/include).
if(NOT TOMLPLUSPLUS_INCLUDE_DIR)
  set(toml_dir ${CMAKE_BINARY_DIR}/host-include)
  file(MAKE_DIRECTORY ${toml_dir})
  if(NOT EXISTS ${toml_dir}/toml++)
    file(CREATE_LINK /usr/include/toml++ ${toml_dir}/toml++ SYMBOLIC)
  endif()
  set(TOMLPLUSPLUS_INCLUDE_DIR ${toml_dir} CACHE PATH "toml++'s include folder")
endif()
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_subdirectory(src/profile)
add_subdirectory(src/weather)
add_subdirectory(src/delivery)
add_subdirectory(src/placement)
add_subdirectory(src/panel)
add_subdirectory(src/win32)

if(PULT_BUILD_TESTS)
  # GoogleTest from Debian's sources (package googletest), compiled for Windows.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Paths of the source tree as the test programs see them under wine (drive Z: is /).
  set(PULT_HOST_ROOT "Z:")
  add_subdirectory(tests/windows)
endif()
