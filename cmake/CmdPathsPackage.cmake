# What `cmake --install` and `cpack` ship: the CMake package, cmdpaths.pc,
# the man pages and the Debian packages (runtime, -dev and tools).
include(CMakePackageConfigHelpers)
set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/cmdpaths)

install(EXPORT cmdpaths-targets NAMESPACE cmdpaths:: DESTINATION ${cmake_dir} COMPONENT dev)
if(NOT CMDPATHS_GEN)
  install(EXPORT cmdpaths-gen-targets NAMESPACE cmdpaths:: DESTINATION ${cmake_dir} COMPONENT tools)
endif()
configure_package_config_file(cmake/package/cmdpathsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/cmdpathsConfig.cmake
  INSTALL_DESTINATION ${cmake_dir} PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
# The interface stays compatible within a major version (the SONAME's).
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/cmdpathsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/cmdpathsConfig.cmake
              ${CMAKE_BINARY_DIR}/package/cmdpathsConfigVersion.cmake
              cmake/CmdPathsCatalogue.cmake cmake/CmdPathsCheckOutputs.cmake
        DESTINATION ${cmake_dir} COMPONENT dev)

# Relative to its own folder, so that the installed tree can move.
file(RELATIVE_PATH CMDPATHS_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" CMDPATHS_PC_TO_PREFIX "${CMDPATHS_PC_TO_PREFIX}")
configure_file(cmake/package/cmdpaths.pc.in ${CMAKE_BINARY_DIR}/package/cmdpaths.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/cmdpaths.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

install(FILES docs/man/cmdpaths.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
# A build that takes its generator from elsewhere (CMDPATHS_GEN) installs none.
if(NOT CMDPATHS_GEN)
  install(FILES docs/man/cmdpaths-gen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endif()
install(FILES docs/man/cmdpaths-definitions.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT tools)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cmdpaths)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "libcmdpaths maintainers <libcmdpaths@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lookups over the command catalogue of the switch software")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The packages are of the architecture that the build is for: a cross
# build's toolchain file names it (CMDPATHS_DEB_ARCH), the 32-bit build is
# i386, a native one the build machine's.
if(CMDPATHS_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CMDPATHS_DEB_ARCH})
elseif(CMDPATHS_M32)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tools' dependency on libcmdpaths is given below; dpkg-shlibdeps finds
# the library in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/utils/cmd/paths)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libcmdpaths${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libcmdpaths-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME cmdpaths-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
# The -dev and tools packages need the library of the same version.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libcmdpaths${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libcmdpaths${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS cmdpaths-tools)
if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps does not find the target's libraries by itself; see
  # cross_depends.cmake.in.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  list(GET CMAKE_FIND_ROOT_PATH 0 root)
  set(CMDPATHS_TARGET_LIBDIR ${root}/lib)
  configure_file(cmake/package/cross_depends.cmake.in ${CMAKE_BINARY_DIR}/package/cross_depends.cmake.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package/cross_depends.cmake
       INPUT ${CMAKE_BINARY_DIR}/package/cross_depends.cmake.in)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cross_depends.cmake)
endif()
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "the shared library libcmdpaths.so.${PROJECT_VERSION_MAJOR} with its catalogue")
set(CPACK_COMPONENT_DEV_DESCRIPTION "headers, CMake package and pkg-config file of libcmdpaths")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "the cmdpaths tool and the catalogue compiler cmdpaths-gen")
include(CPack)
