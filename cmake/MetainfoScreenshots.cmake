# The AppStream metainfo's screenshots: a <screenshots> element for the pictures of
# resources/screenshots published under a web address, or nothing at all when no address is given,
# since a software centre shows a picture it cannot fetch as a broken one.

set(caption_en_main-window "The main window: every space, tab, backspace and line break visible; the spaces removed below")
set(caption_ja_main-window "メインウィンドウ：スペース、タブ、バックスペース、改行が見え、下の欄はスペースを削除した結果")
set(caption_en_search "The search dialog over the main window, with the match selected in the upper pane")
set(caption_ja_search "検索ダイアログ：上の欄で見つかった文字列が選択されている")
set(caption_en_announcement "The announcement shown at start-up")
set(caption_ja_announcement "起動時に表示されるお知らせ")

# Sets `out` to the element for the pictures `ARGN` (file names) under `base` ("https://host/path",
# a trailing "/" allowed), or to "" when `base` is empty. A base that is no web address fails.
function(trindle_metainfo_screenshots out base)
    if(base STREQUAL "")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    if(NOT base MATCHES "^https?://[^/ ]+[^ ]*$")
        message(FATAL_ERROR "TRINDLE_SCREENSHOT_BASE_URL is no web address: \"${base}\"")
    endif()
    string(REGEX REPLACE "/+$" "" base "${base}")
    set(xml "  <screenshots>\n")
    foreach(shot ${ARGN})
        string(REGEX REPLACE "\\.png$" "" name ${shot})
        set(type "")
        if(name STREQUAL "main-window")
            set(type " type=\"default\"")
        endif()
        string(APPEND xml
            "    <screenshot${type}>\n"
            "      <caption>${caption_en_${name}}</caption>\n"
            "      <caption xml:lang=\"ja\">${caption_ja_${name}}</caption>\n"
            "      <image>${base}/${shot}</image>\n"
            "    </screenshot>\n")
    endforeach()
    string(APPEND xml "  </screenshots>\n")
    set(${out} "${xml}" PARENT_SCOPE)
endfunction()
