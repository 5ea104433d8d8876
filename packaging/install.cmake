# What `cmake --install` puts where: the two programs, the manual pages, the menu entry, the icons,
# the AppStream entry and the package's documents.
include(GNUInstallDirs)

# Debian puts games in /usr/games; under any other prefix (/usr/local, ~/.local) they go to bin,
# which is on the user's PATH.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(selvarn_gamedir_default games)
else()
    set(selvarn_gamedir_default ${CMAKE_INSTALL_BINDIR})
endif()
set(SELVARN_INSTALL_GAMEDIR ${selvarn_gamedir_default} CACHE STRING
    "Folder under the prefix for the game's programs (games under /usr, else bin)")
set(SELVARN_HOMEPAGE "https://selvarn.example.org" CACHE STRING
    "The game's home page, with the screenshot at <home page>/screenshot.png (AppStream entry)")
set(SELVARN_MAN_PAGES AUTO CACHE STRING
    "Build and install the manual pages with scdoc: ON, OFF or AUTO (when scdoc is found)")
set_property(CACHE SELVARN_MAN_PAGES PROPERTY STRINGS ON OFF AUTO)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
install(TARGETS selvarn-replay RUNTIME DESTINATION ${SELVARN_INSTALL_GAMEDIR})
if(TARGET selvarn)
    install(TARGETS selvarn RUNTIME DESTINATION ${SELVARN_INSTALL_GAMEDIR})
endif()
# A stripped install (cmake --install --strip) also drops the compilers' notes, as Debian's
# dh_strip does for the package.
if(CMAKE_STRIP)
    install(CODE "set(selvarn_strip \"${CMAKE_STRIP}\")
                  set(selvarn_programs \"${SELVARN_INSTALL_GAMEDIR}/selvarn-replay\")")
    if(TARGET selvarn)
        install(CODE "list(APPEND selvarn_programs \"${SELVARN_INSTALL_GAMEDIR}/selvarn\")")
    endif()
    install(CODE [[
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(program IN LISTS selvarn_programs)
                execute_process(COMMAND "${selvarn_strip}" --remove-section=.comment
                                        --remove-section=.note
                                        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${program}"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()]])
endif()
if(TARGET selvarn)
    install(FILES ${packaging}/selvarn.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${packaging}/icons/hicolor/${size}x${size}/apps/selvarn.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    configure_file(${packaging}/org.example.selvarn.metainfo.xml.in
                   ${PROJECT_BINARY_DIR}/org.example.selvarn.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/org.example.selvarn.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The copyright file and the changelog are the Debian package's (debian/), one copy of each;
# compressed as Debian wants them: gzip -9, no name or time stamp inside.
find_program(SELVARN_GZIP gzip REQUIRED)
set(debian ${PROJECT_SOURCE_DIR}/debian)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/selvarn)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
                   COMMAND ${SELVARN_GZIP} -9nc ${debian}/changelog > changelog.gz
                   DEPENDS ${debian}/changelog
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
set(documents ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${debian}/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${docdir})

# The manual pages: scdoc sources in docs/man, troff pages compressed in the build.
set(man_pages OFF)
if(SELVARN_MAN_PAGES STREQUAL "AUTO")
    find_program(SELVARN_SCDOC scdoc)
    if(SELVARN_SCDOC)
        set(man_pages ON)
    else()
        message(STATUS "scdoc not found: the manual pages are neither built nor installed")
    endif()
elseif(SELVARN_MAN_PAGES)
    find_program(SELVARN_SCDOC scdoc REQUIRED)
    set(man_pages ON)
endif()
if(man_pages)
    foreach(page selvarn.6 selvarn-replay.6)
        set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
        add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
                           COMMAND ${SELVARN_SCDOC} < ${source} > ${page}
                           COMMAND ${SELVARN_GZIP} -9nf ${page}
                           DEPENDS ${source}
                           WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/man VERBATIM)
        list(APPEND documents ${PROJECT_BINARY_DIR}/man/${page}.gz)
        install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    endforeach()
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
endif()
add_custom_target(selvarn_documents ALL DEPENDS ${documents})
