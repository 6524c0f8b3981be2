# Refuses an #include that crosses the program's layers the wrong way. Run as a script
# (cmake -DROOT=<source dir> -P CheckLayers.cmake) at configure time and at every build.
#
# From the bottom up: engine/ (pure string work), platform/ (the seams to the desktop), files/,
# the shared record app/app_state.h, ui/ (the windows), and app/ (the program's life), which may use
# everything. A layer includes only itself and the layers it names here. The scripted stand-ins of
# platform/fakes/ are for tests and benchmarks: no other source of the program includes them. The
# exact text widget's Scintilla view and its parts are its own: outside platform/ only tests and
# benchmarks include their headers or the widget's internals, so that windows reach the text
# through the widget's members alone.
if(NOT ROOT)
    message(FATAL_ERROR "CheckLayers.cmake needs -DROOT=<source dir>")
endif()

set(layers engine platform files ui app)
set(allowed_engine "engine/")
set(allowed_platform "platform/;engine/")
set(allowed_files "files/;platform/;engine/")
set(allowed_ui "ui/;platform/;files/;engine/;app/app_state.h")
set(allowed_app "app/;ui/;platform/;files/;engine/")
set(our_prefixes "engine/;platform/;files/;ui/;app/")
set(pane_internals
    "platform/exact_text_view.h;platform/exact_text_edit_internals.h;platform/exact_document.h"
    "platform/exact_text_marks.h;platform/exact_text_input.h;platform/exact_text_accessible.h")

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
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
            starts_with_any(ours "${header}" "${our_prefixes}")
            if(NOT ours)
                continue()
            endif()
            string(FIND "${header}" "platform/fakes/" fake_at)
            string(FIND "${source}" "platform/fakes/" fake_source_at)
            if(fake_at EQUAL 0 AND NOT fake_source_at EQUAL 0)
                string(APPEND faults "\n  ${source} includes the test stand-in ${header}")
                continue()
            endif()
            list(FIND pane_internals "${header}" internal_at)
            if(NOT internal_at EQUAL -1 AND NOT layer STREQUAL "platform")
                string(APPEND faults "\n  ${source} includes the pane's internals ${header}")
                continue()
            endif()
            starts_with_any(ok "${header}" "${allowed}")
            if(NOT ok)
                string(APPEND faults "\n  ${source} includes ${header}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "An include crosses the layers the wrong way:${faults}")
endif()
