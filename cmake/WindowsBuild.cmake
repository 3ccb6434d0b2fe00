# Builds the Windows program (pult.exe) and its test programs in ${CMAKE_BINARY_DIR}/windows with
# MinGW-w64, as a build of its own inside this one, when the cross compiler is installed.
find_program(PULT_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(PULT_MINGW_CXX AND NOT PULT_SKIP_WINDOWS)
  include(ExternalProject)
  set(PULT_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
  ExternalProject_Add(pult_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PULT_WINDOWS_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DPULT_BUILD_TESTS=${PULT_BUILD_TESTS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  set(PULT_HAVE_WINDOWS_BUILD ON)
endif()
