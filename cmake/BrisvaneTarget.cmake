# Common compile settings and the helpers every layer uses.

add_compile_options(-Wall -Wextra)
if(BRISVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(BRISVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRISVANE_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # The libraries record the paths an input takes, which steers the fuzzer;
  # only the fuzz targets link libFuzzer itself (fuzz/CMakeLists.txt).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# brisvane_layer_includes(TARGET SCOPE)
# Every source names its headers from the top of the tree ("index/store/x.h").
# A layer must see only its own folder and the layers it depends on, so it is
# not given the whole tree: its folder is linked into a tree of its own under
# the build folder, and that tree is its include path. The paths of the layers
# below arrive through the libraries it links, so an include of a layer above
# (or of one beside it that it does not link) fails to compile.
function(brisvane_layer_includes target scope)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(tree ${CMAKE_BINARY_DIR}/layer_includes/${target})
  get_filename_component(parent ${tree}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${tree}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${tree})
endfunction()

# brisvane_library(NAME [DEPS dep...])
# A library made of every .cpp in the calling folder. A folder that has no
# sources yet becomes an interface library, so the layering holds from day one.
function(brisvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    brisvane_layer_includes(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    brisvane_layer_includes(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
