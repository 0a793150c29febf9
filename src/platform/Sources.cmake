# The engine's sources by folder, for the desktop build and the browser's alike. Every
# engine target compiles with this folder as its only include path (engine files name
# each other as "world/Engine.hpp"), so a game header does not resolve in any of them.
set(TOLVANE_ENGINE_DIR ${CMAKE_CURRENT_LIST_DIR})
# What every backend shares: objects, scenes, time and physics; drawing's own side;
# controls and texts; sound; the stored settings and files; record and replay.
set(TOLVANE_ENGINE_FOLDERS world render ui audio store record)
set(TOLVANE_ENGINE_SOURCES)
foreach(folder ${TOLVANE_ENGINE_FOLDERS})
  file(GLOB folder_sources CONFIGURE_DEPENDS ${TOLVANE_ENGINE_DIR}/${folder}/*.cpp)
  list(APPEND TOLVANE_ENGINE_SOURCES ${folder_sources})
endforeach()
# One list a backend (backends/README.md).
file(GLOB TOLVANE_ENGINE_SDL_SOURCES CONFIGURE_DEPENDS ${TOLVANE_ENGINE_DIR}/backends/sdl/*.cpp)
file(GLOB TOLVANE_ENGINE_HEADLESS_SOURCES CONFIGURE_DEPENDS ${TOLVANE_ENGINE_DIR}/backends/headless/*.cpp)
file(GLOB TOLVANE_ENGINE_WEB_SOURCES CONFIGURE_DEPENDS ${TOLVANE_ENGINE_DIR}/backends/web/*.cpp)
