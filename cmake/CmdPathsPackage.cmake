# SPDX-License-Identifier: Apache-2.0
# What `cmake --install` ships: the CMake package, cmdpaths.pc and the man
# pages. The Debian packages are made from the same rules by debian/.
include(CMakePackageConfigHelpers)
set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/cmdpaths)
# The compiler runs on the build machine, so its CMake file lies outside the
# multiarch folders: a cross build's -dev package finds the build machine's
# (package cmdpaths-gen).
set(CMDPATHS_GEN_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/cmdpaths/cmake)

install(EXPORT cmdpaths-targets NAMESPACE cmdpaths:: DESTINATION ${cmake_dir} COMPONENT dev)
if(NOT CMDPATHS_GEN)
  install(EXPORT cmdpaths-gen-targets NAMESPACE cmdpaths:: DESTINATION ${CMDPATHS_GEN_CMAKE_DIR}
          COMPONENT tools)
endif()
configure_package_config_file(cmake/package/cmdpathsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/cmdpathsConfig.cmake
  INSTALL_DESTINATION ${cmake_dir} PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMDPATHS_GEN_CMAKE_DIR)
# The interface stays compatible within a major version (the SONAME's).
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/cmdpathsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/cmdpathsConfig.cmake
              ${CMAKE_BINARY_DIR}/package/cmdpathsConfigVersion.cmake
              cmake/CmdPathsCatalogue.cmake cmake/CmdPathsCheckOutputs.cmake
        DESTINATION ${cmake_dir} COMPONENT dev)

# cmdpaths.pc with plain paths under the prefix given at install time
# (`cmake --install --prefix`), so that pkg-config drops the system ones.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CMDPATHS_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
else()
  set(CMDPATHS_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(CMDPATHS_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
else()
  set(CMDPATHS_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(CMDPATHS_PC_PREFIX "@CMDPATHS_PC_PREFIX@")
# cmdpaths-catalogue.pc builds a library of one's own catalogue without
# CMake, as cmdpaths_add_library() does: the installed objects of the
# lookups (in the folder of this build's configuration) and the export map.
get_target_property(lookup_sources cmdpaths_lookups SOURCES)
set(CMDPATHS_PC_LOOKUPS)
foreach(source IN LISTS lookup_sources)
  string(APPEND CMDPATHS_PC_LOOKUPS " \${objectsdir}/${source}.o")
endforeach()
set(CMDPATHS_PC_CONFIG ${CMAKE_BUILD_TYPE})
include(${PROJECT_SOURCE_DIR}/cmake/CmdPathsCatalogue.cmake) # CMDPATHS_LIBRARY_LINK_OPTIONS
list(JOIN CMDPATHS_LIBRARY_LINK_OPTIONS " " CMDPATHS_PC_LINK_OPTIONS)
set(CMDPATHS_PC_LINK_MARK)
if(CMDPATHS_HAVE_INDIRECT_EXTERN_ACCESS)
  set(CMDPATHS_PC_LINK_MARK " -Wl,-z,indirect-extern-access")
endif()
foreach(pc cmdpaths cmdpaths-catalogue)
  configure_file(cmake/package/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc.in @ONLY)
  install(CODE "set(CMDPATHS_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${CMAKE_BINARY_DIR}/package/${pc}.pc.in\" \"${CMAKE_BINARY_DIR}/package/${pc}.pc\" @ONLY)"
    COMPONENT dev)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()

# The man pages carry the release and its date from the top entry of NEWS.md.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS.md news_release REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ \\([0-9-]+\\)$"
     LIMIT_COUNT 1)
if(NOT news_release MATCHES "^## ${PROJECT_VERSION} \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
  message(FATAL_ERROR "NEWS.md: the first release heading is '${news_release}', not "
                      "'## ${PROJECT_VERSION} (YYYY-MM-DD)'; write this release's entry first")
endif()
set(CMDPATHS_RELEASE_DATE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)
file(GLOB man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.[0-9])
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  # A build that takes its generator from elsewhere (CMDPATHS_GEN) installs
  # none, nor the page of its input: both come with that generator.
  if(CMDPATHS_GEN AND name MATCHES "^(cmdpaths-gen\\.1|cmdpaths-definitions\\.5)$")
    continue()
  endif()
  string(REGEX REPLACE ".*\\." "" section ${name})
  configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
  if(section STREQUAL "3" OR name MATCHES "^dh_")
    set(component dev)
  else()
    set(component tools)
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/man/${name} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
endforeach()
