# What `cmake --install` puts on a Debian system, and the .deb that CPack makes of it
# (scripts/package.sh). The catalogue service and its demo data stay out: they are
# for development and the tests.

include(GNUInstallDirs)

set(packaging "${PROJECT_SOURCE_DIR}/packaging")
set(generated "${CMAKE_BINARY_DIR}/packaging")
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/ondolin)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(ONDOLIN_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ONDOLIN_GZIP gzip REQUIRED)
find_program(ONDOLIN_HELP2MAN help2man)

install(TARGETS ondolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${packaging}/${ONDOLIN_DESKTOP_ENTRY_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${packaging}/${ONDOLIN_DESKTOP_ENTRY_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE" "${packaging}/copyright"
        DESTINATION ${doc_folder})

# The icon as drawn, and rendered at the sizes menus and docks ask for.
install(FILES "${packaging}/${ONDOLIN_DESKTOP_ENTRY_ID}.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(icon_files)
foreach(size 16 24 32 48 64 128 256)
  set(png "${generated}/icons/${size}/${ONDOLIN_DESKTOP_ENTRY_ID}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${generated}/icons/${size}"
    COMMAND ${ONDOLIN_RSVG_CONVERT} -w ${size} -h ${size} -o "${png}" "${packaging}/${ONDOLIN_DESKTOP_ENTRY_ID}.svg"
    DEPENDS "${packaging}/${ONDOLIN_DESKTOP_ENTRY_ID}.svg")
  list(APPEND icon_files "${png}")
  install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Compressed as Debian keeps them: the changelog and the manual pages. Each rule
# makes the folder it writes into, whatever the build's order.
function(ondolin_gzip source target)
  get_filename_component(folder "${target}" DIRECTORY)
  add_custom_command(OUTPUT "${target}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND sh -c "${ONDOLIN_GZIP} -9nc \"$1\" > \"$2\"" sh "${source}" "${target}"
    DEPENDS "${source}" VERBATIM)
endfunction()
ondolin_gzip("${packaging}/changelog" "${generated}/changelog.gz")
ondolin_gzip("${packaging}/ondolin.1" "${generated}/ondolin.1.gz")
install(FILES "${generated}/changelog.gz" DESTINATION ${doc_folder})
set(man_pages "${generated}/ondolin.1.gz")

if(TARGET ondolin-record)
  install(TARGETS ondolin-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${packaging}/ondolin-record.service" "${packaging}/ondolin-record.timer"
          DESTINATION lib/systemd/user)
  # The feed's picture (src/CMakeLists.txt), where settings::FindProgramData looks
  # from an installed recorder.
  install(FILES "${CMAKE_BINARY_DIR}/feed.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/ondolin")
  # The recorder's page is its --help, so that the two never differ.
  if(ONDOLIN_HELP2MAN)
    add_custom_command(OUTPUT "${generated}/ondolin-record.1"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${generated}"
      COMMAND ${ONDOLIN_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
              --name "record radio episodes without the window"
              --include "${packaging}/ondolin-record.h2m"
              --output "${generated}/ondolin-record.1" $<TARGET_FILE:ondolin-record>
      DEPENDS ondolin-record "${packaging}/ondolin-record.h2m" VERBATIM)
    ondolin_gzip("${generated}/ondolin-record.1" "${generated}/ondolin-record.1.gz")
    list(APPEND man_pages "${generated}/ondolin-record.1.gz")
  else()
    message(STATUS "help2man not found: no manual page for ondolin-record")
  endif()
endif()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
add_custom_target(packaging-files ALL DEPENDS ${icon_files} ${man_pages} "${generated}/changelog.gz")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ondolin authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds, plays and records on-demand radio programmes")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ondolin finds the programmes of an on-demand radio catalogue by a keyword
and plays an episode in its window through VLC, in ffplay, or records it
with ffmpeg. ondolin-record records new episodes unattended, from the
command line or a systemd user timer, and checks each recording's length.")
set(ONDOLIN_PACKAGE_MAINTAINER "The Ondolin authors <ondolin@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ONDOLIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program says what is missing when VLC or ffmpeg is not there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libvlc5, vlc-plugin-base, ffmpeg")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
