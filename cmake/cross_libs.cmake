# The analyser's libraries for a mingw-w64 build: FFTW and libsndfile, cross-built from Debian's
# source packages by scripts/cross_libs.sh into <build folder>/cross-libs the first time this
# folder is configured (many minutes), and found there by pkg-config from then on. The script
# returns at once while its stamps name the installed Debian versions and the script itself.
set(MPXTONE_CROSS_LIBS_DIR "${PROJECT_BINARY_DIR}/cross-libs")
find_program(MPXTONE_BASH bash REQUIRED)
execute_process(
  COMMAND ${MPXTONE_BASH} "${PROJECT_SOURCE_DIR}/scripts/cross_libs.sh" "${MPXTONE_CROSS_LIBS_DIR}"
  RESULT_VARIABLE cross_libs_status)
if(NOT cross_libs_status EQUAL 0)
  message(FATAL_ERROR "the Windows builds of FFTW and libsndfile could not be made "
                      "(scripts/cross_libs.sh; its log is named above)")
endif()
# Only these libraries, never the build machine's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${MPXTONE_CROSS_LIBS_DIR}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
list(APPEND CMAKE_FIND_ROOT_PATH "${MPXTONE_CROSS_LIBS_DIR}")
