# SPDX-License-Identifier: Apache-2.0
# Building libraries from command definitions. Included by the project's own
# build and by the installed CMake package (cmdpathsConfig.cmake).
#
# cmdpaths_catalogue(<target> DEFINITIONS <dir> OUTPUT <dir> [FATAL_WARNINGS])
#   An OBJECT library of the catalogue that cmdpaths-gen generates from the
#   definitions in DEFINITIONS (registry.yaml and <unit>.yaml) into OUTPUT.
#
# cmdpaths_add_library(<name> DEFINITIONS <dir> [OUTPUT <dir>] [FATAL_WARNINGS]
#                      [VERSION <x.y.z> SOVERSION <n>])
#   A shared library lib<name>.so: the lookups of libcmdpaths over the
#   catalogue of DEFINITIONS, exporting the same C interface as
#   libcmdpaths.so. Hosts link <name> and include <cmdpaths/cmd_paths.h>
#   (installed) or cmd_paths.h (in the project's own tree). VERSION and
#   SOVERSION give the library a versioned file name and SONAME
#   (lib<name>.so.<n>). The generated tables are C++: in a project without
#   CXX, the call enables it, so call it from a CMakeLists.txt, not from a
#   function. The lookups are compiled into the library (from the objects
#   that libcmdpaths-dev installs): it does not load libcmdpaths.so, and a
#   fix to the lookups reaches it only when it is built again. A target may
#   link one catalogue library only.
#
# cmdpaths_catalogue_library(<target> DEFINITIONS <dir> OUTPUT <dir> [FATAL_WARNINGS])
#   In this project's own tree, for tests and benchmarks that need whole
#   libraries of catalogues of their own: OUTPUT/libcmdpaths.so.N, made as
#   the shipped library is, with the tables generated into OUTPUT/generated.
#
# The generator runs at build time whenever a definitions file or the
# generator changes; it rewrites only the sources whose content changed, so
# only changed units recompile. The list of sources is read here from the
# rows of registry.yaml, without running anything, and the build checks it
# against the generator's own list.

set(_CMDPATHS_MODULE_DIR ${CMAKE_CURRENT_LIST_DIR})
# How a catalogue library is linked, beside its export map (see
# cmdpaths_add_library()); cmdpaths-catalogue.pc gives the same options.
set(CMDPATHS_LIBRARY_LINK_OPTIONS -Wl,--no-undefined -Wl,-z,now -Wl,-z,relro -Wl,--as-needed -static-libgcc)
include(CheckCXXSourceCompiles)

# Where the generator, the lookups, the header folder and the export map
# come from: the installed package, or this project's own targets.
function(_cmdpaths_parts)
  if(DEFINED _CMDPATHS_INCLUDE_DIR)
    # The generator runs on the build machine: in a cross build the one
    # that CMDPATHS_GEN names or the build machine's own package cmdpaths-gen
    # installed, never the target's.
    if(CMAKE_CROSSCOMPILING AND NOT CMDPATHS_GEN)
      find_program(CMDPATHS_GEN cmdpaths-gen NO_CMAKE_FIND_ROOT_PATH)
      if(NOT CMDPATHS_GEN)
        message(FATAL_ERROR "a cross build runs the build machine's cmdpaths-gen: install the package "
                            "cmdpaths-gen on the build machine, or name one with -DCMDPATHS_GEN=<path>")
      endif()
    endif()
    if(CMDPATHS_GEN)
      if(NOT TARGET cmdpaths::gen-from-build-machine)
        add_executable(cmdpaths::gen-from-build-machine IMPORTED GLOBAL)
        set_target_properties(cmdpaths::gen-from-build-machine PROPERTIES IMPORTED_LOCATION ${CMDPATHS_GEN})
      endif()
      set(gen cmdpaths::gen-from-build-machine PARENT_SCOPE)
    elseif(TARGET cmdpaths::cmdpaths-gen)
      set(gen cmdpaths::cmdpaths-gen PARENT_SCOPE)
    else()
      message(FATAL_ERROR "building a catalogue needs the catalogue compiler cmdpaths-gen "
                          "(package cmdpaths-gen)")
    endif()
    set(lookups cmdpaths::lookups PARENT_SCOPE)
    set(headers ${_CMDPATHS_INCLUDE_DIR}/cmdpaths PARENT_SCOPE)
    set(map ${_CMDPATHS_MODULE_DIR}/libcmdpaths.map PARENT_SCOPE)
  else()
    set(gen cmdpaths-gen PARENT_SCOPE)
    set(lookups cmdpaths_lookups PARENT_SCOPE)
    set(headers ${libcmdpaths_SOURCE_DIR}/utils/cmd/paths PARENT_SCOPE)
    set(map ${libcmdpaths_SOURCE_DIR}/utils/cmd/paths/libcmdpaths.map PARENT_SCOPE)
  endif()
endfunction()

# The generated file names, registry.cpp first, from the rows of the
# registry written as `- [number, name, kind]`: every kind but absent gets
# a source, and lookup-index.cpp comes last. Rows in another form are
# missed here and reported by the build.
function(_cmdpaths_registry_outputs registry out)
  file(READ ${registry} text)
  # One list element a line; brackets and semicolons would confuse lists.
  string(REGEX REPLACE "[][;]" "|" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names registry.cpp)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*-[ \t]*\\|[ \t]*[0-9]+[ \t]*,[ \t]*[\"']?([^ \t,\"'|]+)[\"']?[ \t]*,[ \t]*[\"']?([a-z-]+)[\"']?[ \t]*\\|")
      if(NOT CMAKE_MATCH_2 STREQUAL "absent")
        list(APPEND names ${CMAKE_MATCH_1}.cpp)
      endif()
    endif()
  endforeach()
  list(APPEND names lookup-index.cpp)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(cmdpaths_catalogue target)
  cmake_parse_arguments(ARG "FATAL_WARNINGS" "DEFINITIONS;OUTPUT" "" ${ARGN})
  if(NOT ARG_DEFINITIONS OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "cmdpaths_catalogue(${target}) needs DEFINITIONS and OUTPUT")
  endif()
  get_filename_component(defs ${ARG_DEFINITIONS} ABSOLUTE)
  get_filename_component(outdir ${ARG_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT EXISTS ${defs}/registry.yaml)
    message(FATAL_ERROR "cmdpaths_catalogue(${target}): ${defs}/registry.yaml does not exist")
  endif()
  _cmdpaths_parts()
  _cmdpaths_registry_outputs(${defs}/registry.yaml names)
  list(TRANSFORM names PREPEND ${outdir}/ OUTPUT_VARIABLE sources)
  # A changed registry can change the list of sources.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${defs}/registry.yaml)
  file(GLOB definitions CONFIGURE_DEPENDS ${defs}/*.yaml)
  set(fatal)
  if(ARG_FATAL_WARNINGS)
    set(fatal --fatal-warnings)
  endif()
  # The stamp marks a successful run; the sources are its by-products, left
  # untouched when their content stays the same.
  set(stamp ${outdir}/catalogue.stamp)
  string(REPLACE ";" "," expected "${names}")
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${sources}
    COMMAND ${gen} ${fatal} ${defs} ${outdir}
    COMMAND ${CMAKE_COMMAND} -DGEN=$<TARGET_FILE:${gen}> -DDEFINITIONS=${defs} -DEXPECTED=${expected}
            -P ${_CMDPATHS_MODULE_DIR}/CmdPathsCheckOutputs.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${definitions} $<TARGET_FILE:${gen}> ${_CMDPATHS_MODULE_DIR}/CmdPathsCheckOutputs.cmake
    COMMENT "Generating the catalogue of ${defs}"
    VERBATIM)
  add_library(${target} OBJECT ${stamp} ${sources})
  # Linked into a shared library whatever the project's own default.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PRIVATE ${headers})
  # The tables are the library's exported data: protected inside it.
  target_compile_definitions(${target} PRIVATE CMD_PATHS_BUILDING_LIBRARY)
  # A path pool is one string literal, often beyond the 65536 bytes that
  # the language guarantees; GCC and clang take any length.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wno-overlength-strings>)
endfunction()

# A macro, so that enable_language() runs in the caller's directory scope.
macro(cmdpaths_add_library)
  get_property(_cmdpaths_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  list(FIND _cmdpaths_languages CXX _cmdpaths_cxx)
  if(_cmdpaths_cxx EQUAL -1)
    enable_language(CXX)
  endif()
  _cmdpaths_add_library(${ARGV})
endmacro()

function(_cmdpaths_add_library name)
  cmake_parse_arguments(ARG "FATAL_WARNINGS" "DEFINITIONS;OUTPUT;VERSION;SOVERSION" "" ${ARGN})
  if(NOT ARG_DEFINITIONS)
    message(FATAL_ERROR "cmdpaths_add_library(${name}) needs DEFINITIONS")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "cmdpaths_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(DEFINED ARG_VERSION AND NOT ARG_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
    message(FATAL_ERROR "cmdpaths_add_library(${name}): VERSION '${ARG_VERSION}' is not numbers joined by dots")
  endif()
  if(DEFINED ARG_SOVERSION AND NOT ARG_SOVERSION MATCHES "^[0-9]+$")
    message(FATAL_ERROR "cmdpaths_add_library(${name}): SOVERSION '${ARG_SOVERSION}' is not a number")
  endif()
  if(NOT ARG_OUTPUT)
    set(ARG_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_catalogue)
  endif()
  set(fatal)
  if(ARG_FATAL_WARNINGS)
    set(fatal FATAL_WARNINGS)
  endif()
  _cmdpaths_parts()
  cmdpaths_catalogue(${name}_catalogue ${fatal} DEFINITIONS ${ARG_DEFINITIONS} OUTPUT ${ARG_OUTPUT})
  add_library(${name} SHARED $<TARGET_OBJECTS:${lookups}>)
  target_link_libraries(${name} PRIVATE ${name}_catalogue)
  # Only the interface is exported; the lookups resolve nothing at load.
  # The C++ driver links the C++ runtime, libm and libgcc_s as well. The
  # lookups use none of the first two (no exceptions, no RTTI, the C
  # library's lock), so --as-needed drops them; the compiler's helpers (such
  # as a 64-bit count of trailing zeros on 32-bit targets) come from the
  # static libgcc. A host then loads the C library (and the loader) alone
  # with this library.
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
  target_link_options(${name} PRIVATE -Wl,--version-script=${map} ${CMDPATHS_LIBRARY_LINK_OPTIONS})
  # Marked as needing indirect access to its data, so that the loader refuses
  # a host that still carries copy relocations of the tables (linked against
  # an older release) instead of letting it read truncated copies.
  # Only the x86 linkers know the mark; the others warn that they ignore it.
  if(NOT DEFINED CMDPATHS_HAVE_INDIRECT_EXTERN_ACCESS)
    set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,--fatal-warnings,-z,indirect-extern-access)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("int main() { return 0; }" CMDPATHS_HAVE_INDIRECT_EXTERN_ACCESS)
  endif()
  if(CMDPATHS_HAVE_INDIRECT_EXTERN_ACCESS)
    target_link_options(${name} PRIVATE -Wl,-z,indirect-extern-access)
  endif()
  # Its hosts are built as position-independent code, which reaches the
  # exported data through the GOT and never copies it (see cmd_paths.h).
  set_target_properties(${name} PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)
  # Every catalogue library exports the same names, so a program that loads
  # two gets each name from whichever the loader finds first. A target that
  # links two of them, directly or through other targets, stops CMake's
  # generate step (the property CMDPATHS_CATALOGUE does not match).
  set_target_properties(${name} PROPERTIES INTERFACE_CMDPATHS_CATALOGUE ${name})
  set_property(TARGET ${name} APPEND PROPERTY COMPATIBLE_INTERFACE_STRING CMDPATHS_CATALOGUE)
  if(TARGET cmdpaths::headers)
    target_link_libraries(${name} PUBLIC cmdpaths::headers)
  else()
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${headers}>)
  endif()
  if(DEFINED ARG_VERSION)
    set_target_properties(${name} PROPERTIES VERSION ${ARG_VERSION})
  endif()
  if(DEFINED ARG_SOVERSION)
    set_target_properties(${name} PROPERTIES SOVERSION ${ARG_SOVERSION})
  endif()
endfunction()

function(cmdpaths_catalogue_library target)
  cmake_parse_arguments(ARG "FATAL_WARNINGS" "DEFINITIONS;OUTPUT" "" ${ARGN})
  set(fatal)
  if(ARG_FATAL_WARNINGS)
    set(fatal FATAL_WARNINGS)
  endif()
  # The shipped library's name and SONAME, so that LD_LIBRARY_PATH=OUTPUT
  # puts it in front of the shipped one.
  get_target_property(version cmdpaths VERSION)
  get_target_property(soversion cmdpaths SOVERSION)
  cmdpaths_add_library(${target} ${fatal} DEFINITIONS ${ARG_DEFINITIONS} OUTPUT ${ARG_OUTPUT}/generated
                       VERSION ${version} SOVERSION ${soversion})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME cmdpaths LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT})
endfunction()
