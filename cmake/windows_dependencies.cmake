# The libraries of the Windows build, compiled from Debian's source packages
# that scripts/windows-setup.sh unpacks into TARVEX_WINDOWS_DEPS. Each gets
# the target name its Debian package's CMake or pkg-config files give on
# Linux, so the rest of the build is the same on both systems. They are
# static: the program and the library DLL carry what they use.
set(TARVEX_WINDOWS_DEPS "${PROJECT_BINARY_DIR}/deps" CACHE PATH "Unpacked Debian source packages")
set(deps "${TARVEX_WINDOWS_DEPS}")
foreach(package simdjson cli11 re2 abseil)
  if(NOT EXISTS "${deps}/${package}")
    message(FATAL_ERROR "${deps}/${package} is missing: run scripts/windows-setup.sh ${deps}")
  endif()
endforeach()

# No path of the machine that built it in what is built (the names of
# sources that assertions and logs quote): the dependencies' sources are
# named from deps/, ours from the source folder. The most specific last: of
# the maps that match a name, GCC takes the last one given.
set(prefix_maps "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/="
  "-ffile-prefix-map=${deps}/=deps/")
add_compile_options(${prefix_maps})

# The dependencies' own code is not held to our warnings.
add_library(tarvex_simdjson STATIC "${deps}/simdjson/singleheader/simdjson.cpp")
target_include_directories(tarvex_simdjson SYSTEM PUBLIC "${deps}/simdjson/singleheader")
target_compile_options(tarvex_simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS tarvex_simdjson)

add_library(tarvex_cli11 INTERFACE)
target_include_directories(tarvex_cli11 SYSTEM INTERFACE "${deps}/cli11/include")
add_library(CLI11::CLI11 ALIAS tarvex_cli11)

set(re2_sources bitstate compile dfa filtered_re2 mimics_pcre nfa onepass parse perl_groups prefilter
  prefilter_tree prog re2 regexp set simplify stringpiece tostring unicode_casefold unicode_groups)
list(TRANSFORM re2_sources PREPEND "${deps}/re2/re2/")
list(TRANSFORM re2_sources APPEND ".cc")
add_library(tarvex_re2 STATIC ${re2_sources} "${deps}/re2/util/rune.cc" "${deps}/re2/util/strutil.cc")
target_include_directories(tarvex_re2 SYSTEM PUBLIC "${deps}/re2")
target_compile_options(tarvex_re2 PRIVATE -w)
add_library(PkgConfig::RE2 ALIAS tarvex_re2)
set_target_properties(tarvex_simdjson tarvex_re2 PROPERTIES POSITION_INDEPENDENT_CODE OFF)

# Abseil by its own build, which names its targets absl::... as the Debian
# package does; only the parts the hash tables need are built.
set(ABSL_PROPAGATE_CXX_STD ON CACHE BOOL "" FORCE)
set(ABSL_BUILD_TESTING OFF CACHE BOOL "" FORCE)
set(ABSL_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
# Its code is not held to our warnings either: the folder starts without them.
get_directory_property(saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "-w;${prefix_maps}")
add_subdirectory("${deps}/abseil" "${PROJECT_BINARY_DIR}/abseil" EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${saved_options}")
unset(saved_options)
unset(deps)
unset(prefix_maps)
