# What the build puts beside the program and what `cmake --install` installs.
#
# Trindle keeps its counter in Trindletemp.txt beside its executable, so the executable, its data
# file and its home page live together in one folder the user can write: <prefix>/opt/trindle by
# default (TRINDLE_INSTALL_APPDIR). The desktop entry starts that copy; <prefix>/bin/trindle is a
# link to it. Installing into ~/.local puts the program in ~/.local/opt/trindle and the desktop
# entry, icons and metainfo under ~/.local/share.
if(TRINDLE_ENGINE_ONLY)
    return()
endif()

include(GNUInstallDirs)

set(TRINDLE_INSTALL_APPDIR "opt/trindle" CACHE STRING
    "Folder of the executable, its data file and its home page (relative to the install prefix)")
set(TRINDLE_SCREENSHOT_BASE_URL "" CACHE STRING
    "Web address where the pictures of resources/screenshots are published; empty: the AppStream metainfo lists no screenshots")

set(trindle_resources ${CMAKE_SOURCE_DIR}/resources)
set(trindle_icon ${trindle_resources}/org.trindle.Trindle.svg)
set(trindle_screenshots main-window.png search.png)
# The announcement's picture exists once scripts/screenshots has found the announcement; adding a
# picture changes the folder, which configures the build again.
if(EXISTS ${trindle_resources}/screenshots/announcement.png)
    list(APPEND trindle_screenshots announcement.png)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${trindle_resources}/screenshots)

# --- In the build tree -----------------------------------------------------------------------

# The home page beside the executable, as it is installed: the page, its style sheet, the icon and
# the screenshots in one folder that needs nothing from outside.
set(homepage_dir ${CMAKE_BINARY_DIR}/homepage)
set(homepage_outputs)
foreach(file index.html style.css)
    add_custom_command(OUTPUT ${homepage_dir}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
                ${trindle_resources}/homepage/${file} ${homepage_dir}/${file}
        DEPENDS ${trindle_resources}/homepage/${file}
        COMMENT "Home page: ${file}" VERBATIM)
    list(APPEND homepage_outputs ${homepage_dir}/${file})
endforeach()
add_custom_command(OUTPUT ${homepage_dir}/org.trindle.Trindle.svg
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${trindle_icon} ${homepage_dir}/org.trindle.Trindle.svg
    DEPENDS ${trindle_icon} VERBATIM)
list(APPEND homepage_outputs ${homepage_dir}/org.trindle.Trindle.svg)
foreach(shot ${trindle_screenshots})
    add_custom_command(OUTPUT ${homepage_dir}/screenshots/${shot}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
                ${trindle_resources}/screenshots/${shot} ${homepage_dir}/screenshots/${shot}
        DEPENDS ${trindle_resources}/screenshots/${shot} VERBATIM)
    list(APPEND homepage_outputs ${homepage_dir}/screenshots/${shot})
endforeach()
add_custom_target(trindle_homepage ALL DEPENDS ${homepage_outputs})

# A fresh data file beside the executable on the first build. It is no output of the build, so
# neither a rebuild nor a clean touches the counter it holds afterwards.
add_custom_target(trindle_data_file ALL
    COMMAND ${CMAKE_COMMAND} -DDATA_FILE=$<TARGET_FILE_DIR:trindle>/Trindletemp.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/FreshDataFile.cmake
    COMMENT "Data file beside the program (kept when present)" VERBATIM)

# The icon as PNG for the sizes desktops look up in the hicolor theme, rendered from the SVG.
find_program(TRINDLE_RSVG_CONVERT rsvg-convert)
if(NOT TRINDLE_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the icon's PNG sizes; "
                        "scripts/setup installs it")
endif()
set(TRINDLE_ICON_SIZES 16 24 32 48 64 128 256)
set(icon_outputs)
foreach(size ${TRINDLE_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/org.trindle.Trindle.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${TRINDLE_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${trindle_icon}
        DEPENDS ${trindle_icon}
        COMMENT "Icon ${size}x${size}" VERBATIM)
    list(APPEND icon_outputs ${png})
endforeach()
add_custom_target(trindle_icons ALL DEPENDS ${icon_outputs})

# The AppStream metainfo, with the screenshots' captions and web addresses when they are published.
include(${CMAKE_SOURCE_DIR}/cmake/MetainfoScreenshots.cmake)
trindle_metainfo_screenshots(TRINDLE_SCREENSHOTS_XML "${TRINDLE_SCREENSHOT_BASE_URL}" ${trindle_screenshots})
configure_file(${trindle_resources}/org.trindle.Trindle.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/org.trindle.Trindle.metainfo.xml @ONLY)

# The data file that an install starts with; the one beside the built program holds the
# developer's own counter and is never installed.
file(WRITE ${CMAKE_BINARY_DIR}/install/Trindletemp.txt "0\r\n")

# --- Installed -------------------------------------------------------------------------------

install(TARGETS trindle RUNTIME DESTINATION ${TRINDLE_INSTALL_APPDIR})
install(DIRECTORY ${homepage_dir}/ DESTINATION ${TRINDLE_INSTALL_APPDIR}/homepage)

install(CODE "
    set(appdir \"${TRINDLE_INSTALL_APPDIR}\")
    if(NOT IS_ABSOLUTE \"\${appdir}\")
        set(appdir \"\${CMAKE_INSTALL_PREFIX}/\${appdir}\")
    endif()

    # A fresh data file, unless the folder already holds one with the user's counter.
    if(EXISTS \"\$ENV{DESTDIR}\${appdir}/Trindletemp.txt\")
        message(STATUS \"Kept: \$ENV{DESTDIR}\${appdir}/Trindletemp.txt\")
    else()
        file(INSTALL DESTINATION \"\${appdir}\" TYPE FILE
             FILES \"${CMAKE_BINARY_DIR}/install/Trindletemp.txt\")
    endif()

    # The desktop entry, started from the installed executable.
    set(TEMPLATE \"${trindle_resources}/org.trindle.Trindle.desktop\")
    set(OUTPUT \"${CMAKE_BINARY_DIR}/install/org.trindle.Trindle.desktop\")
    set(EXECUTABLE \"\${appdir}/trindle\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
         TYPE FILE FILES \"\${OUTPUT}\")

    # <prefix>/bin/trindle: a relative link, so that the installed tree can be moved as a whole.
    set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(RELATIVE_PATH target \"\${bindir}\" \"\${appdir}/trindle\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bindir}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${bindir}/trindle -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${bindir}/trindle\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${bindir}/trindle\")
")

install(FILES ${trindle_icon}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${TRINDLE_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/org.trindle.Trindle.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/org.trindle.Trindle.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
