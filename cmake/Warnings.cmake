# Warning flags for Trindle's own targets; third-party headers (Qt, QScintilla) come in as system
# includes, so that only our own code answers to them.
#
# The strict set adds the conversions to the usual warnings: every narrowing, every change of
# sign, every shadowed name and every C cast is written out; so is a cast that drops const, and
# warned of are a format string that is not a literal, an undefined macro in an #if, and a pointer
# that the optimiser finds may be null where it is used. Qt's implicit conversions between bytes
# and text are switched off as well, so that each one names its encoding (QString::fromUtf8,
# QLatin1StringView, u""_s, toUtf8).
#
set(TRINDLE_STRICT_WARNINGS -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wcast-qual -Wformat=2
                             -Wundef -Wnull-dereference)
set(TRINDLE_STRICT_DEFINITIONS
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)

function(trindle_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    target_compile_options(${target} PRIVATE ${TRINDLE_STRICT_WARNINGS})
    target_compile_definitions(${target} PRIVATE ${TRINDLE_STRICT_DEFINITIONS})
    if(TRINDLE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
