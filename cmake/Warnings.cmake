# Warning flags for Trindle's own targets; third-party headers come in as system includes.
function(trindle_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(TRINDLE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
