# trindle_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One QtTest executable per unit under test, registered with CTest. Widget tests run on the
# offscreen platform, so no display is needed and nothing shows on the developer's screen.
function(trindle_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    trindle_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        LABELS "${T_LABELS}")
endfunction()
