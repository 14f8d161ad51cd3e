# The folder handed to operators, as one archive per platform:
#   mpxtone-<version>-win64.zip, mpxtone-<version>-linux-x86_64.tar.gz
# Each unpacks into one folder: the program, the sample Settings (its output directory is
# `tracks`), that folder, empty, beside the program, the README, the user guides and the
# licences. Only the program's own component goes in, whatever else the build installs.
#   cmake --build <build folder> --target package     (or: cd <build folder> && cpack)
install(TARGETS mpxtone mpxset RUNTIME DESTINATION . COMPONENT mpxtone)
install(FILES Settings README.md LICENSE DESTINATION . COMPONENT mpxtone)
# The user guides and their pictures; the development notes stay with the source.
install(FILES docs/mpxtone.md docs/mpxset.md docs/mpxcheck-guide.md docs/mpxcheck-reference.md DESTINATION docs COMPONENT mpxtone)
install(DIRECTORY docs/images DESTINATION docs COMPONENT mpxtone)
install(DIRECTORY DESTINATION tracks COMPONENT mpxtone)
# The Windows archive carries the analyser too: linked statically, it needs nothing installed.
if(WIN32 AND TARGET mpxcheck)
  install(TARGETS mpxcheck RUNTIME DESTINATION . COMPONENT mpxtone)
endif()

# The licences: the project's (LICENSE, GPL-3.0-or-later) beside the programs; in licenses/ those
# of the libraries built into them, and THIRD-PARTY.txt naming each library's exact Debian source
# package version. The Windows archive's mpxcheck.exe carries FFTW, cross-built by
# scripts/cross_libs.sh, whose stamp records the version; the Linux programs carry OpenSSL's
# libcrypto (the SHA-256 digests of mpxset's manifest and mpxcheck's proof page), the version of
# the libssl-dev installed at configure time.
function(mpxtone_debian_source_version dev_package out)
  execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" ${dev_package}
                  OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR version STREQUAL "")
    set(version "(version unknown: ${dev_package} is not installed through dpkg)")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()
function(mpxtone_cross_built_version stamp out)
  set(version "(version unknown: no ${stamp})")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" text)
    string(REGEX REPLACE ",.*" "" version "${text}")
    string(STRIP "${version}" version)
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

set(mpxtone_library_licences licenses/FFTW-GPL-2.0.txt)
set(mpxtone_third_party "mpxtone ${PROJECT_VERSION}: the licences of this archive\n\n"
  "mpxtone, mpxset and mpxcheck are free software: you can redistribute them and/or modify them\n"
  "under the terms of the GNU General Public License as published by the Free Software\n"
  "Foundation, either version 3 of the License, or (at your option) any later version\n"
  "(SPDX-License-Identifier: GPL-3.0-or-later). The full text is in LICENSE.\n\n"
  "Libraries built into the programs of this archive, from Debian's source packages:\n\n")
if(WIN32)
  mpxtone_cross_built_version("${MPXTONE_CROSS_LIBS_DIR}/fftw3.built" fftw_version)
  string(APPEND mpxtone_third_party
    "  FFTW, in mpxcheck.exe: Debian source package ${fftw_version}\n"
    "    GPL-2.0-or-later, licenses/FFTW-GPL-2.0.txt\n\n"
    "mpxset.exe and mpxcheck.exe compute their digests with Windows' own BCrypt library, which\n"
    "is not shipped.\n")
else()
  list(APPEND mpxtone_library_licences licenses/OpenSSL-Apache-2.0.txt)
  mpxtone_debian_source_version(libssl-dev openssl_version)
  mpxtone_debian_source_version(libfftw3-dev fftw_version)
  string(APPEND mpxtone_third_party
    "  OpenSSL's libcrypto, in mpxset and mpxcheck: Debian source package ${openssl_version}\n"
    "    Apache-2.0, licenses/OpenSSL-Apache-2.0.txt\n\n"
    "The analyser mpxcheck, built from the same sources, links FFTW (GPL-2.0-or-later,\n"
    "licenses/FFTW-GPL-2.0.txt, here ${fftw_version}).\n")
endif()
string(REPLACE ";" "" mpxtone_third_party "${mpxtone_third_party}")
file(WRITE "${PROJECT_BINARY_DIR}/THIRD-PARTY.txt" "${mpxtone_third_party}")
install(FILES "${PROJECT_BINARY_DIR}/THIRD-PARTY.txt" DESTINATION . COMPONENT mpxtone)
install(FILES ${mpxtone_library_licences} DESTINATION licenses COMPONENT mpxtone)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(mpxtone_package_platform win64)
  else()
    set(mpxtone_package_platform win32)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" mpxtone_package_platform)
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_PACKAGE_NAME mpxtone)
set(CPACK_PACKAGE_VENDOR mpxtone)
set(CPACK_PACKAGE_FILE_NAME "mpxtone-${PROJECT_VERSION}-${mpxtone_package_platform}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL mpxtone)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
