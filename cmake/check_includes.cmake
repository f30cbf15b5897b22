# Refuses a quoted include in the sources that could leave its library's include
# view: one that climbs with "..", which a view's linked folders would follow, and
# one without a folder, which the compiler finds beside the including file.
#   cmake -DSOURCE_DIR=src -P check_includes.cmake
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(refused "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" named "${include}")
    if(named MATCHES "(^|/)\\.\\.(/|$)" OR NOT named MATCHES "/")
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
      string(APPEND refused "  ${shown}: \"${named}\"\n")
    endif()
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "Includes that leave their library's view (name a folder of the view, "
                      "without \"..\"):\n${refused}")
endif()
message(STATUS "Every include of ${SOURCE_DIR} names a folder of its view")
