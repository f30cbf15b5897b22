# RAPIDJSON_INCLUDE_DIR: Debian's RapidJSON headers. They serve any compiler; a
# cross build sees them through a folder of their own, since the system's include
# folder would bring the C library of Linux.
if(CMAKE_CROSSCOMPILING)
  find_path(ONDOLIN_HOST_RAPIDJSON rapidjson/reader.h REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(RAPIDJSON_INCLUDE_DIR "${CMAKE_BINARY_DIR}/rapidjson-include")
  file(MAKE_DIRECTORY "${RAPIDJSON_INCLUDE_DIR}")
  file(CREATE_LINK "${ONDOLIN_HOST_RAPIDJSON}/rapidjson" "${RAPIDJSON_INCLUDE_DIR}/rapidjson"
       SYMBOLIC)
else()
  find_path(RAPIDJSON_INCLUDE_DIR rapidjson/reader.h REQUIRED)
endif()
