# Writes the machine-wide settings that the registry tests read into
# HKEY_LOCAL_MACHINE, with Windows' own reg.exe, through RUNNER when it is given
# (Wine on Linux):
#   cmake -DRUNNER=build-windows/wine-run -P write-machine-settings.cmake
set(root "HKLM\\Software\\OndolinTest")

function(reg)
  execute_process(COMMAND ${RUNNER} reg ${ARGV} /f RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "reg ${ARGV}: ${result}")
  endif()
endfunction()

# An empty text is no argument to a command here: reg.exe writes empty data
# when /d is left out.
function(add_value key view type data)
  if(data STREQUAL "")
    reg(add "${root}\\${key}" /v InstallDir /t ${type} /reg:${view})
  else()
    reg(add "${root}\\${key}" /v InstallDir /t ${type} /d "${data}" /reg:${view})
  endif()
endfunction()

# A run before this one may have left its values.
foreach(view 64 32)
  execute_process(COMMAND ${RUNNER} reg delete "${root}" /f /reg:${view} OUTPUT_QUIET ERROR_QUIET)
endforeach()

add_value(String 64 REG_SZ "C:\\Program Files\\VideoLAN\\VLC")
add_value(Japanese 64 REG_SZ "D:\\プログラム\\VLC")
add_value(Expandable 64 REG_EXPAND_SZ "%ProgramFiles%\\VideoLAN\\VLC")
add_value(Empty 64 REG_SZ "")
add_value(Number 64 REG_DWORD 7)
add_value(Only32 32 REG_SZ "C:\\Program Files (x86)\\VideoLAN\\VLC")
reg(add "${root}\\NoValue" /v Version /t REG_SZ /d 3.0.21 /reg:64)
