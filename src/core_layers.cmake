# The layers of the core that need neither libcurl, PCRE2 nor Qt, and the function
# that makes every layer (src/CMakeLists.txt makes the rest with it):
#   text < platform, messages < documents < settings < playback
# Needs RAPIDJSON_INCLUDE_DIR.
set(ONDOLIN_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Adds the library ondolin_<folder>, in namespace <folder>, from the named sources of
# src/<folder>, linked to the libraries ondolin_<below> of the layers under it. Its
# include root is a folder of links that shows its own folder and those of the layers
# under it, and nothing else, so an include that reaches upward or sideways does not
# compile (a check among the tests refuses ".." and includes without a folder, which
# would go around it).
function(ondolin_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;BELOW")
  list(TRANSFORM layer_SOURCES PREPEND "${ONDOLIN_SOURCE_DIR}/${folder}/")
  add_library(ondolin_${folder} STATIC ${layer_SOURCES})
  set(folders ${folder})
  foreach(below IN LISTS layer_BELOW)
    get_property(below_folders GLOBAL PROPERTY ondolin_${below}_folders)
    list(APPEND folders ${below_folders})
    target_link_libraries(ondolin_${folder} PUBLIC ondolin_${below})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY ondolin_${folder}_folders ${folders})

  set(view "${CMAKE_BINARY_DIR}/include-views/ondolin_${folder}")
  file(REMOVE_RECURSE "${view}")
  file(MAKE_DIRECTORY "${view}")
  foreach(shown IN LISTS folders)
    file(CREATE_LINK "${ONDOLIN_SOURCE_DIR}/${shown}" "${view}/${shown}" SYMBOLIC)
  endforeach()
  target_include_directories(ondolin_${folder} PUBLIC "${view}")
endfunction()

ondolin_layer(text SOURCES utf8.cpp utf16.cpp)

# Each service of the platform layer has one source file per system.
set(platform_services code_page debug_output clock machine_settings modules processes
    program_output files sockets program_places command_line user_places system_proxy
    sleep_lock termination_watch)
if(WIN32)
  list(TRANSFORM platform_services APPEND _windows.cpp)
else()
  list(TRANSFORM platform_services APPEND _linux.cpp)
endif()
ondolin_layer(platform BELOW text SOURCES ${platform_services})
if(WIN32)
  target_link_libraries(ondolin_platform PRIVATE ws2_32 shell32 advapi32 ole32 winhttp)
endif()
target_link_libraries(ondolin_platform PRIVATE ${CMAKE_DL_LIBS})

ondolin_layer(messages SOURCES message_boxes.cpp)

# The reading of the catalogue's documents and the rules of its addresses: what
# needs no transport and no regular expressions.
ondolin_layer(documents BELOW platform messages
  SOURCES json_tokens.cpp document_cursor.cpp episode_list.cpp broadcast_duration.cpp
          catalogue_address.cpp playlist_values.cpp media_playlist.cpp)
target_include_directories(ondolin_documents SYSTEM PRIVATE ${RAPIDJSON_INCLUDE_DIR})
set(ONDOLIN_CATALOGUE_HOST "localhost:8443" CACHE STRING
    "The catalogue host (name[:port]) used when no cataloguehost.txt names one")
target_compile_definitions(ondolin_documents PUBLIC
  ONDOLIN_DEFAULT_CATALOGUE_HOST="${ONDOLIN_CATALOGUE_HOST}")

ondolin_layer(settings BELOW documents
  SOURCES text_file.cpp local_settings.cpp user_folders.cpp program_data.cpp)
# Where the package puts the program's data, as a path from the folder of its
# programs (settings/program_data.h).
include(GNUInstallDirs)
file(RELATIVE_PATH ONDOLIN_DATA_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/ondolin")
target_compile_definitions(ondolin_settings PRIVATE
  ONDOLIN_DATA_FROM_PROGRAM="${ONDOLIN_DATA_FROM_PROGRAM}")

ondolin_layer(playback BELOW settings
  SOURCES program_arguments.cpp vlc_player.cpp countdown.cpp external_programs.cpp)
