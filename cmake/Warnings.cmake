# Warning flags for Trindle's own targets; third-party headers (Qt, QScintilla) come in as system
# includes, so that only our own code answers to them.
#
# The strict set adds the conversions to the usual warnings: every narrowing, every change of
# sign, every shadowed name and every C cast is written out. Qt's implicit conversions between
# bytes and text are switched off as well, so that each one names its encoding (QString::fromUtf8,
# QLatin1StringView, u""_s, toUtf8).
#
set(TRINDLE_STRICT_WARNINGS -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
set(TRINDLE_STRICT_DEFINITIONS
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)

# The targets that stay on the usual warnings for now: the exact text widget's own library, its
# tests and its benchmark. The widget is being reworked; these targets join the strict set once
# that rework has landed. Listed here, so that the exceptions are in one place.
set(TRINDLE_RELAXED_TARGETS
    trindle_pane
    test_utf16_positions
    test_exact_text_edit
    test_exact_text_edit_display
    test_exact_text_edit_accessible
    test_exact_text_edit_memory
    test_exact_text_edit_breaks
    bench_pane)

function(trindle_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(NOT target IN_LIST TRINDLE_RELAXED_TARGETS)
        target_compile_options(${target} PRIVATE ${TRINDLE_STRICT_WARNINGS})
        target_compile_definitions(${target} PRIVATE ${TRINDLE_STRICT_DEFINITIONS})
    endif()
    if(TRINDLE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
