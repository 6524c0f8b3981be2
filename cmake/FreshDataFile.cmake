# Writes a fresh data file, the counter 0, at DATA_FILE unless a file of that name is already there.
# The file holds the user's counter once the program has run, so it is never replaced.
# Run as `cmake -DDATA_FILE=... -P FreshDataFile.cmake`.
cmake_minimum_required(VERSION 3.25)
if(NOT DATA_FILE)
    message(FATAL_ERROR "FreshDataFile.cmake: DATA_FILE is not set")
endif()
if(NOT EXISTS "${DATA_FILE}" AND NOT IS_SYMLINK "${DATA_FILE}")
    file(WRITE "${DATA_FILE}" "0\r\n")
endif()
