# Install-time step: writes the desktop entry with its Exec line pointing at the installed
# executable, so that the menu starts the copy that keeps its data file beside itself.
# Expects TEMPLATE (the desktop entry with the line "Exec=trindle"), OUTPUT and EXECUTABLE.

# The Exec key holds a command line: a path with a space or another reserved character is
# quoted, and inside the quotes ", `, $ and \ take a backslash. The key's value is a string, in
# which a backslash is written as two; "%" opens a field code and is written as "%%".
string(REGEX MATCH "[\n\r]" newline "${EXECUTABLE}")
if(newline)
    message(FATAL_ERROR "The installed executable's path holds a line break: ${EXECUTABLE}")
endif()
set(exec "${EXECUTABLE}")
string(REGEX MATCH "[] \t\"'\\\\><~|&;$*?#()`[]" reserved "${exec}")
if(reserved)
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")

# A plain replacement: a regular expression's replacement would take the backslashes away again.
file(READ "${TEMPLATE}" entry)
# The template's opening comment is for the sources, not for the installed entry.
string(REGEX REPLACE "^(#[^\n]*\n)+" "" entry "${entry}")
string(FIND "${entry}" "\nExec=trindle\n" at)
if(at LESS 0)
    message(FATAL_ERROR "${TEMPLATE} has no line \"Exec=trindle\" to fill in")
endif()
string(REPLACE "\nExec=trindle\n" "\nExec=${exec}\n" entry "${entry}")
file(WRITE "${OUTPUT}" "${entry}")
