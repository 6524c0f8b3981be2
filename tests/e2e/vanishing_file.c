/* Preloaded into the program by a scenario, to remove a file at a moment no timing can miss:
 *  - TRINDLE_VANISHING_FILE: the file is deleted the moment the program asks for its size with
 *    stat(), as when another program removes a file after it was chosen in the open dialog and
 *    before it is read. The dialog's own check that the file exists goes through statx() and still
 *    finds it.
 *  - TRINDLE_VANISHING_SAVE: a list of paths separated by ":", the first of them the file being
 *    saved. At the first pwrite() into that file or into one of the temporary files a save to it
 *    writes (one without a name in its folder, or ".NAME.trindle-XXXXXXXXXXXXXXXX.tmp" beside it),
 *    every path of the list is deleted, as when another
 *    program removes the file in the middle of the save; the write itself then goes on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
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

/* Whether the file open on fd is `target` or one of its temporary files. */
static int written_for(int fd, const char* target, size_t target_length) {
    char link[64];
    char name[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, name, sizeof name - 1);
    if (length <= 0)
        return 0;
    name[length] = '\0';
    if (strlen(name) == target_length && strncmp(name, target, target_length) == 0)
        return 1;
    const char* slash = memrchr(target, '/', target_length);
    if (slash == NULL)
        return 0;
    const size_t folder = (size_t)(slash - target) + 1;
    const size_t base = target_length - folder;
    if (strncmp(name, target, folder) != 0)
        return 0;
    /* A file without a name in the folder, as the system shows it: FOLDER/#INODE (deleted) */
    static const char deleted[] = " (deleted)";
    const size_t deleted_length = sizeof deleted - 1;
    if ((size_t)length > folder + 1 + deleted_length && name[folder] == '#' &&
        strcmp(name + length - deleted_length, deleted) == 0)
        return 1;
    /* FOLDER/ . BASE .trindle- 16 digits .tmp */
    static const char stem_end[] = ".trindle-";
    const size_t stem_end_length = sizeof stem_end - 1;
    return (size_t)length == folder + 1 + base + stem_end_length + 16 + 4 && name[folder] == '.' &&
           strncmp(name + folder + 1, slash + 1, base) == 0 &&
           strncmp(name + folder + 1 + base, stem_end, stem_end_length) == 0 &&
           strcmp(name + length - 4, ".tmp") == 0;
}

static void vanish_on_save(int fd) {
    static int done;
    const char* list = getenv("TRINDLE_VANISHING_SAVE");
    if (done || list == NULL || *list == '\0')
        return;
    const char* end = strchr(list, ':');
    if (!written_for(fd, list, end != NULL ? (size_t)(end - list) : strlen(list)))
        return;
    done = 1;
    char path[4096];
    for (const char* at = list; at != NULL; at = end != NULL ? end + 1 : NULL) {
        end = strchr(at, ':');
        const size_t length = end != NULL ? (size_t)(end - at) : strlen(at);
        if (length < sizeof path) {
            memcpy(path, at, length);
            path[length] = '\0';
            unlink(path);
        }
    }
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
    if (real_pwrite == NULL)
        real_pwrite = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    vanish_on_save(fd);
    return real_pwrite(fd, bytes, size, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t offset) {
    static ssize_t (*real_pwrite64)(int, const void*, size_t, off_t);
    if (real_pwrite64 == NULL)
        real_pwrite64 = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite64");
    vanish_on_save(fd);
    return real_pwrite64(fd, bytes, size, offset);
}
