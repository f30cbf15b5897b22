# The layers of the core that need neither libcurl nor PCRE2, shared by the whole
# program's build (src/CMakeLists.txt) and the Windows build of the core
# (windows/CMakeLists.txt), so both make the same libraries from the same files:
#   base (platform, text, messages) < documents < settings < playback
# Needs RAPIDJSON_INCLUDE_DIR. Each library's include path shows only itself and
# the layers below it, so an include that reaches upward or sideways does not
# compile.
set(ONDOLIN_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Gives target an include root that holds only the named folders or files of src/.
function(ondolin_layer_includes target)
  set(view "${CMAKE_BINARY_DIR}/include-views/${target}")
  file(REMOVE_RECURSE "${view}")
  foreach(entry IN LISTS ARGN)
    get_filename_component(parent "${view}/${entry}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${ONDOLIN_SOURCE_DIR}/${entry}" "${view}/${entry}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${view}")
endfunction()

set(ONDOLIN_BASE_FOLDERS platform text messages)

add_library(ondolin_base STATIC
  ${ONDOLIN_SOURCE_DIR}/messages/message_boxes.cpp
  ${ONDOLIN_SOURCE_DIR}/text/utf8.cpp
  ${ONDOLIN_SOURCE_DIR}/text/utf16.cpp
)
if(WIN32)
  target_sources(ondolin_base PRIVATE ${ONDOLIN_SOURCE_DIR}/platform/platform_windows.cpp)
  target_link_libraries(ondolin_base PRIVATE ws2_32 shell32 advapi32)
else()
  target_sources(ondolin_base PRIVATE ${ONDOLIN_SOURCE_DIR}/platform/platform_linux.cpp
                                      ${ONDOLIN_SOURCE_DIR}/platform/program_output_linux.cpp
                                      ${ONDOLIN_SOURCE_DIR}/platform/file_lock_linux.cpp)
endif()
ondolin_layer_includes(ondolin_base ${ONDOLIN_BASE_FOLDERS})
target_link_libraries(ondolin_base PRIVATE ${CMAKE_DL_LIBS})

# The reading of the catalogue's documents and the rules of its addresses: the
# part of the catalogue folder that needs no transport and no regular expressions.
set(ONDOLIN_DOCUMENT_HEADERS
  catalogue/json_tokens.h
  catalogue/document_cursor.h
  catalogue/episode_list.h
  catalogue/broadcast_duration.h
  catalogue/catalogue_address.h
  catalogue/episode_members.h
)
add_library(ondolin_documents STATIC
  ${ONDOLIN_SOURCE_DIR}/catalogue/json_tokens.cpp
  ${ONDOLIN_SOURCE_DIR}/catalogue/document_cursor.cpp
  ${ONDOLIN_SOURCE_DIR}/catalogue/episode_list.cpp
  ${ONDOLIN_SOURCE_DIR}/catalogue/broadcast_duration.cpp
  ${ONDOLIN_SOURCE_DIR}/catalogue/catalogue_address.cpp
)
ondolin_layer_includes(ondolin_documents ${ONDOLIN_BASE_FOLDERS} ${ONDOLIN_DOCUMENT_HEADERS})
target_include_directories(ondolin_documents SYSTEM PRIVATE ${RAPIDJSON_INCLUDE_DIR})
target_link_libraries(ondolin_documents PUBLIC ondolin_base)
set(ONDOLIN_CATALOGUE_HOST "localhost:8443" CACHE STRING
    "The catalogue host (name[:port]) used when no cataloguehost.txt names one")
target_compile_definitions(ondolin_documents PUBLIC
  ONDOLIN_DEFAULT_CATALOGUE_HOST="${ONDOLIN_CATALOGUE_HOST}")

add_library(ondolin_settings STATIC
  ${ONDOLIN_SOURCE_DIR}/settings/text_file.cpp
  ${ONDOLIN_SOURCE_DIR}/settings/local_settings.cpp
  ${ONDOLIN_SOURCE_DIR}/settings/user_folders.cpp
)
ondolin_layer_includes(ondolin_settings ${ONDOLIN_BASE_FOLDERS} ${ONDOLIN_DOCUMENT_HEADERS}
                       settings)
target_link_libraries(ondolin_settings PUBLIC ondolin_documents)

add_library(ondolin_playback STATIC
  ${ONDOLIN_SOURCE_DIR}/playback/program_arguments.cpp
  ${ONDOLIN_SOURCE_DIR}/playback/vlc_player.cpp
  ${ONDOLIN_SOURCE_DIR}/playback/countdown.cpp
  ${ONDOLIN_SOURCE_DIR}/playback/external_programs.cpp
)
ondolin_layer_includes(ondolin_playback ${ONDOLIN_BASE_FOLDERS} ${ONDOLIN_DOCUMENT_HEADERS}
                       settings playback)
target_link_libraries(ondolin_playback PUBLIC ondolin_settings)
