# Fails when a source of a layer names a header by a path that climbs out of
# a folder ("../"): such a path reaches any layer, past the include path that
# keeps the layers' direction. Run with -DTOP=<top of the source tree>.
set(found "")
foreach(layer platform wlib core index search sync kit sources syncui ui app)
  file(GLOB_RECURSE files "${TOP}/${layer}/*.h" "${TOP}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name "${TOP}" "${file}")
      string(APPEND found "${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their folder:\n${found}")
endif()
