# The language level and warnings of every build of Ondolin, on every system.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(ONDOLIN_WERROR "Treat warnings as errors" OFF)

if(MSVC)
  # Sources are UTF-8 (Japanese texts among them), which MSVC otherwise reads in
  # the ANSI code page.
  add_compile_options(/W4 /utf-8 /permissive- /Zc:__cplusplus)
  if(ONDOLIN_WERROR)
    add_compile_options(/WX)
  endif()
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                      -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
                      -Wformat=2 -Wimplicit-fallthrough)
  if(ONDOLIN_WERROR)
    add_compile_options(-Werror)
  endif()
endif()
