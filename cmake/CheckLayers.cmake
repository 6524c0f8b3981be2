# Refuses an #include that crosses the program's layers the wrong way. Run as a script
# (cmake -DROOT=<source dir> -P CheckLayers.cmake) at configure time and at every build.
#
# From the bottom up: engine/ (string work), encoding/ (UTF-8, UTF-16 and the code pages),
# platform/ (the seams to the desktop), pane/ (the exact text widget), files/, the shared record
# app/app_state.h, ui/ (the windows), and app/ (the program's life), which may use everything.
# files/ reads and writes text through encoding/ and never needs a pane. A layer includes only
# itself and the layers it names here. The scripted stand-ins of platform/fakes/ are for tests and
# benchmarks: no other source of the program includes them. The pane's insides (its Scintilla view
# and every part that only the view holds) are its own: outside pane/ only tests and benchmarks
# include them, so that windows reach the text through the widget's members alone.
#
# An include is read in both forms, quoted and angled, and resolved as the compiler does: a quoted
# one against the including file's folder and then the source tree, an angled one against the
# source tree (every target's include root). The path is normalised first, so that "../app/x.h" or
# "ui/../app/x.h" is the app/x.h it opens. Every existing file of the source tree that a spelling
# can reach is checked; one that reaches a file outside the tree, or a file of the tree outside
# the layers (tests/, bench/), is refused outright.
if(NOT ROOT)
    message(FATAL_ERROR "CheckLayers.cmake needs -DROOT=<source dir>")
endif()

set(layers engine encoding platform pane files ui app)
set(allowed_engine "engine/")
set(allowed_encoding "encoding/;engine/")
set(allowed_platform "platform/;encoding/;engine/")
set(allowed_pane "pane/;platform/;encoding/;engine/")
set(allowed_files "files/;platform/;encoding/;engine/")
set(allowed_ui "ui/;pane/;platform/;files/;encoding/;engine/;app/app_state.h")
set(allowed_app "app/;ui/;pane/;platform/;files/;encoding/;engine/")
set(our_prefixes "engine/;encoding/;platform/;pane/;files/;ui/;app/")
# The pane's public face: the widget, its font, and the plain types and bounds its members take and
# give. Every other header of pane/ is its insides.
set(pane_public "pane/exact_text_edit.h;pane/pane_utf8.h;pane/undo_limit.h;pane/japanese_font.h")

# Sets `out` to TRUE when `text` begins with one of `prefixes`.
function(starts_with_any out text prefixes)
    set(found FALSE)
    foreach(prefix IN LISTS prefixes)
        string(FIND "${text}" "${prefix}" at)
        if(at EQUAL 0)
            set(found TRUE)
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sets `out` to the paths, relative to ROOT and normalised, that `header` may open when `source`
# includes it; `quoted` tells the two forms apart. A path that leaves the tree starts with "../".
function(candidates_of out source header quoted)
    set(paths "")
    if(IS_ABSOLUTE "${header}")
        set(spellings "${header}")
    else()
        set(spellings "${ROOT}/${header}")
        if(quoted)
            cmake_path(GET source PARENT_PATH folder)
            list(PREPEND spellings "${ROOT}/${folder}/${header}")
        endif()
    endif()
    foreach(spelling IN LISTS spellings)
        cmake_path(SET absolute NORMALIZE "${spelling}")
        cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY "${ROOT}" OUTPUT_VARIABLE relative)
        list(APPEND paths "${relative}")
    endforeach()
    list(REMOVE_DUPLICATES paths)
    set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Appends to `faults_var` what is wrong with `source` (of `layer`, allowed `allowed`) opening
# `path` (relative to ROOT) through the spelling `header`.
function(check_path faults_var source layer allowed header path)
    set(faults "${${faults_var}}")
    if(header STREQUAL path)
        set(named "${header}")
    else()
        set(named "${header} (${path})")
    endif()
    string(FIND "${path}" "../" out_at)
    starts_with_any(ours "${path}" "${our_prefixes}")
    string(FIND "${path}" "platform/fakes/" fake_at)
    string(FIND "${source}" "platform/fakes/" fake_source_at)
    string(FIND "${path}" "pane/" pane_at)
    list(FIND pane_public "${path}" public_at)
    starts_with_any(ok "${path}" "${allowed}")
    if(NOT EXISTS "${ROOT}/${path}" OR IS_DIRECTORY "${ROOT}/${path}")
        # Nothing there: the spelling opens a system or Qt header, or another of its candidates.
    elseif(out_at EQUAL 0)
        string(APPEND faults "\n  ${source} includes ${named}, outside the source tree")
    elseif(NOT ours)
        string(APPEND faults "\n  ${source} includes ${named}, outside the program's layers")
    elseif(fake_at EQUAL 0 AND NOT fake_source_at EQUAL 0)
        string(APPEND faults "\n  ${source} includes the test stand-in ${named}")
    elseif(pane_at EQUAL 0 AND public_at EQUAL -1 AND NOT layer STREQUAL "pane")
        string(APPEND faults "\n  ${source} includes the pane's internals ${named}")
    elseif(NOT ok)
        string(APPEND faults "\n  ${source} includes ${named}")
    endif()
    set(${faults_var} "${faults}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        # The shared record sits beneath ui/ and app/ and includes nothing of ours.
        if(source STREQUAL "app/app_state.h")
            set(allowed "")
        else()
            set(allowed ${allowed_${layer}})
        endif()
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*(\"([^\"]*)\"|<([^>]*)>)")
                continue()
            endif()
            if(CMAKE_MATCH_2)
                set(header "${CMAKE_MATCH_2}")
                set(quoted TRUE)
            else()
                set(header "${CMAKE_MATCH_3}")
                set(quoted FALSE)
            endif()
            candidates_of(paths "${source}" "${header}" ${quoted})
            foreach(path IN LISTS paths)
                check_path(faults "${source}" "${layer}" "${allowed}" "${header}" "${path}")
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "An include crosses the layers the wrong way:${faults}")
endif()
