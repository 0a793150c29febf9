# What `cmake --install` puts beside other desktop programs: the program, its desktop
# entry, its icon at 256 and 512 pixels (painted at build time by the game's own
# painters) and its AppStream metainfo, all in their usual places.
include(GNUInstallDirs)

set(TOLVANE_APP_ID "org.tolvane.Tolvane")
set(TOLVANE_RELEASE_DATE "2026-12-23")
set(TOLVANE_ICON_SIZES 256 512)
set(desktop_dir ${CMAKE_CURRENT_BINARY_DIR}/desktop)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/app/desktop/tolvane.desktop.in ${desktop_dir}/${TOLVANE_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/app/desktop/tolvane.metainfo.xml.in
               ${desktop_dir}/${TOLVANE_APP_ID}.metainfo.xml @ONLY)

add_executable(paint_icons app/desktop/paint_icons.cpp)
target_compile_options(paint_icons PRIVATE ${TOLVANE_WARNINGS})
target_link_libraries(paint_icons PRIVATE tolvane_game tolvane_sdl)
set(icon_files)
foreach(size ${TOLVANE_ICON_SIZES})
  list(APPEND icon_files ${desktop_dir}/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
                   # A sanitized build runs it too; what SDL keeps to the end is no leak of ours.
                   COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:paint_icons>
                           ${desktop_dir}/icon ${TOLVANE_ICON_SIZES}
                   DEPENDS paint_icons
                   COMMENT "Painting the program's icons")
add_custom_target(icons ALL DEPENDS ${icon_files})

install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tolvane_online)
  install(TARGETS tolvane_online LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tolvane)
endif()
install(FILES ${desktop_dir}/${TOLVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_dir}/${TOLVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${TOLVANE_ICON_SIZES})
  install(FILES ${desktop_dir}/icon-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TOLVANE_APP_ID}.png)
endforeach()
