# The Windows programs' resources: the icon, made at build time from the SVG the
# Debian package installs (rsvg-convert, then icotool of icoutils), and the version
# information, compiled by windres into ondolin.exe and ondolin-record.exe.
enable_language(RC)
find_program(ONDOLIN_ICOTOOL icotool REQUIRED)

set(icon_folder "${CMAKE_BINARY_DIR}/windows-icon")
set(ONDOLIN_ICO "${CMAKE_BINARY_DIR}/ondolin.ico")
# The sizes Windows picks from, the largest kept as PNG as Windows Vista and later read it.
set(icon_sizes 16 20 24 32 40 48 64 256)
set(icon_pngs)
set(icotool_inputs)
foreach(size IN LISTS icon_sizes)
  set(png "${icon_folder}/${size}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${icon_folder}"
    COMMAND ${ONDOLIN_RSVG_CONVERT} -w ${size} -h ${size} -o "${png}" "${ONDOLIN_ICON_SVG}"
    DEPENDS "${ONDOLIN_ICON_SVG}" VERBATIM)
  list(APPEND icon_pngs "${png}")
  if(size EQUAL 256)
    list(APPEND icotool_inputs -r "${png}")
  else()
    list(APPEND icotool_inputs "${png}")
  endif()
endforeach()
add_custom_command(OUTPUT "${ONDOLIN_ICO}"
  COMMAND ${ONDOLIN_ICOTOOL} -c -o "${ONDOLIN_ICO}" ${icotool_inputs}
  DEPENDS ${icon_pngs} VERBATIM)
add_custom_target(windows-icon DEPENDS "${ONDOLIN_ICO}")

# Gives program (a target of that name) the icon and version information.
function(ondolin_windows_resources program description)
  set(ONDOLIN_RC_PROGRAM ${program})
  set(ONDOLIN_RC_DESCRIPTION "${description}")
  set(rc "${CMAKE_BINARY_DIR}/${program}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in" "${rc}" @ONLY)
  target_sources(${program} PRIVATE "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ONDOLIN_ICO}")
  add_dependencies(${program} windows-icon)
endfunction()

ondolin_windows_resources(ondolin "Ondolin: finds and plays radio programmes")
ondolin_windows_resources(ondolin-record "Ondolin's recorder")

# The version, for scripts/package-windows.sh to name and mark the installer with.
file(WRITE "${CMAKE_BINARY_DIR}/version.txt" "${PROJECT_VERSION}\n")
