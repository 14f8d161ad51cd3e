# The folder handed to operators, as one archive per platform:
#   mpxtone-<version>-win64.zip, mpxtone-<version>-linux-x86_64.tar.gz
# Each unpacks into one folder: the program, the sample Settings (its output directory is
# `tracks`), that folder, empty, beside the program, the README and the user guides. Only the program's own
# component goes in, whatever else the build installs.
#   cmake --build <build folder> --target package     (or: cd <build folder> && cpack)
install(TARGETS mpxtone mpxset RUNTIME DESTINATION . COMPONENT mpxtone)
install(FILES Settings README.md DESTINATION . COMPONENT mpxtone)
# The user guides and their pictures; the development notes stay with the source.
install(FILES docs/mpxtone.md docs/mpxset.md docs/mpxcheck.md DESTINATION docs COMPONENT mpxtone)
install(DIRECTORY docs/images DESTINATION docs COMPONENT mpxtone)
install(DIRECTORY DESTINATION tracks COMPONENT mpxtone)
# The Windows archive carries the analyser too: linked statically, it needs nothing installed.
if(WIN32 AND TARGET mpxcheck)
  install(TARGETS mpxcheck RUNTIME DESTINATION . COMPONENT mpxtone)
endif()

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
