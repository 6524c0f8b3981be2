/* Preloaded into the program by a scenario: the file named in TRINDLE_VANISHING_FILE is deleted
 * the moment the program asks for its size with stat(), as when another program removes a file
 * after it was chosen in the open dialog and before it is read. The dialog's own check that the
 * file exists goes through statx() and still finds it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int stat(const char* path, struct stat* info) {
    static int (*real_stat)(const char*, struct stat*);
    if (real_stat == NULL)
        real_stat = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
    const char* vanishing = getenv("TRINDLE_VANISHING_FILE");
    if (vanishing != NULL && path != NULL && strcmp(path, vanishing) == 0)
        unlink(path);
    return real_stat(path, info);
}
