/* Preloaded into a settings saver (LD_PRELOAD), it stands in for what this machine's file systems,
   kernel settings and neighbours do not give on demand:
   LUMARIS_SHIM_FLOCK_ERRNO=N   every flock fails with errno N, as on a home whose file system has no
                                locks (an NFS lock manager out of reach: ENOLCK);
   LUMARIS_SHIM_REFUSED_LINK=P  an open that follows the link at P fails with EACCES, as the kernel's
                                fs.protected_symlinks refuses another user's link in a sticky folder;
   LUMARIS_SHIM_LOG=P           each rename that succeeds and each fsync (of a folder or of a file) is
                                appended to P as a line;
   LUMARIS_SHIM_REPLACE=P       after each O_PATH open, the file at P is replaced by a copy of itself (a
                                new file renamed over it), as another save does between a link's
                                resolution and whatever comes next;
   LUMARIS_SHIM_NO_PROC=1       /proc is not mounted: opening or reading a link under it fails (ENOENT);
   LUMARIS_SHIM_OLDER_BUILD=1   right after each file made with O_CREAT | O_EXCL, an older build's save
                                beside it removes what it takes for left temporaries in that folder:
                                ".NAME.tmp-" and 1 to 16 hex digits, a regular file it can lock, with no
                                lock on the folder;
   LUMARIS_SHIM_CREATE_EINTR=N  the first N opens with O_CREAT | O_EXCL fail with EINTR, as when a signal
                                comes during a create on a slow file system;
   LUMARIS_SHIM_FOLDER_FSYNC_ERRNO=N  every fsync of a folder fails with errno N;
   LUMARIS_SHIM_FDOPENDIR_ERRNO=N     every fdopendir fails with errno N, leaving its descriptor open. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#define REAL(name) ((__typeof__ (&name)) dlsym (RTLD_NEXT, #name))

static void logLine (const char* line)
{
    const char* path = getenv ("LUMARIS_SHIM_LOG");
    if (path == NULL)
        return;
    const int d = REAL (open) (path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (d < 0)
        return;
    if (write (d, line, strlen (line)) < 0 || write (d, "\n", 1) < 0)
        abort();
    close (d);
}

/* Whether the open follows the refused link: it names the link itself, without O_NOFOLLOW. */
static int followsRefusedLink (int at, const char* path, int flags)
{
    const char* link = getenv ("LUMARIS_SHIM_REFUSED_LINK");
    struct stat refused, opened;
    return link != NULL && (flags & O_NOFOLLOW) == 0
           && fstatat (AT_FDCWD, link, &refused, AT_SYMLINK_NOFOLLOW) == 0
           && fstatat (at, path, &opened, AT_SYMLINK_NOFOLLOW) == 0 && refused.st_dev == opened.st_dev
           && refused.st_ino == opened.st_ino;
}

static mode_t modeArgument (int flags, va_list arguments)
{
    /* O_TMPFILE holds O_DIRECTORY's bit: only all of it means a mode was passed. */
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (arguments, int) : 0;
}

/* Whether the older build's removal takes this name: a dot, then anything, ".tmp-" and 1 to 16 lowercase
   hex digits to the end. */
static int olderBuildTakes (const char* name)
{
    const char* tag = name[0] == '.' ? strstr (name + 1, ".tmp-") : NULL;
    for (const char* next; tag != NULL && (next = strstr (tag + 1, ".tmp-")) != NULL;)
        tag = next;
    if (tag == NULL)
        return 0;
    const char* digits = tag + 5;
    const size_t numDigits = strlen (digits);
    return numDigits >= 1 && numDigits <= 16 && strspn (digits, "0123456789abcdef") == numDigits;
}

/* The older build's removal of left temporaries: open, a regular file, locked without waiting, removed. */
static void removeAsOlderBuild (int at, const char* path)
{
    char folderPath[4096];
    const char* slash = strrchr (path, '/');
    if (slash == NULL)
        snprintf (folderPath, sizeof (folderPath), ".");
    else
        snprintf (folderPath, sizeof (folderPath), "%.*s", (int) (slash == path ? 1 : slash - path), path);
    const int listed = REAL (openat) (at, folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listed < 0 ? NULL : REAL (fdopendir) (listed);
    if (folder == NULL)
    {
        if (listed >= 0)
            close (listed);
        return;
    }
    for (const struct dirent* entry; (entry = readdir (folder)) != NULL;)
    {
        if (!olderBuildTakes (entry->d_name))
            continue;
        const int left =
            REAL (openat) (dirfd (folder), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status;
        if (left >= 0 && fstat (left, &status) == 0 && S_ISREG (status.st_mode)
            && REAL (flock) (left, LOCK_EX | LOCK_NB) == 0)
            unlinkat (dirfd (folder), entry->d_name, 0);
        if (left >= 0)
            close (left);
    }
    closedir (folder);
}

static void replaceByACopy (const char* path)
{
    char copyPath[4096];
    snprintf (copyPath, sizeof (copyPath), "%s.shim-copy", path);
    const int from = REAL (open) (path, O_RDONLY | O_CLOEXEC, 0);
    const int to = REAL (open) (copyPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[65536];
    ssize_t length = 0;
    while (from >= 0 && to >= 0 && (length = read (from, buffer, sizeof (buffer))) > 0)
        if (write (to, buffer, (size_t) length) != length)
            abort();
    if (from >= 0)
        close (from);
    if (to >= 0)
        close (to);
    if (from < 0 || to < 0 || length < 0 || REAL (rename) (copyPath, path) != 0)
        abort();
}

static int isUnderProc (const char* path)
{
    return getenv ("LUMARIS_SHIM_NO_PROC") != NULL && strncmp (path, "/proc", 5) == 0
           && (path[5] == '/' || path[5] == '\0');
}

/* What the shim does in place of an open, or -2 to let it through. */
static int beforeOpen (int at, const char* path, int flags)
{
    static int createsFailed = 0;
    const char* interrupted = getenv ("LUMARIS_SHIM_CREATE_EINTR");
    if (followsRefusedLink (at, path, flags))
        errno = EACCES;
    else if (isUnderProc (path))
        errno = ENOENT;
    else if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && interrupted != NULL
             && createsFailed < atoi (interrupted))
    {
        ++createsFailed;
        errno = EINTR;
    }
    else
        return -2;
    return -1;
}

static void afterOpen (int at, const char* path, int flags, int result)
{
    const char* replaced = getenv ("LUMARIS_SHIM_REPLACE");
    if (result >= 0 && replaced != NULL && (flags & O_PATH) != 0)
        replaceByACopy (replaced);
    if (result >= 0 && getenv ("LUMARIS_SHIM_OLDER_BUILD") != NULL
        && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))
        removeAsOlderBuild (at, path);
}

#define OPENAT(name)                                                                                         \
    int name (int at, const char* path, int flags, ...)                                                      \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start (arguments, flags);                                                                         \
        const mode_t mode = modeArgument (flags, arguments);                                                 \
        va_end (arguments);                                                                                  \
        const int refused = beforeOpen (at, path, flags);                                                    \
        if (refused != -2)                                                                                   \
            return refused;                                                                                  \
        const int result = REAL (name) (at, path, flags, mode);                                              \
        const int saved = errno;                                                                             \
        afterOpen (at, path, flags, result);                                                                 \
        errno = saved;                                                                                       \
        return result;                                                                                       \
    }

#define OPEN(name)                                                                                           \
    int name (const char* path, int flags, ...)                                                              \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start (arguments, flags);                                                                         \
        const mode_t mode = modeArgument (flags, arguments);                                                 \
        va_end (arguments);                                                                                  \
        const int refused = beforeOpen (AT_FDCWD, path, flags);                                              \
        if (refused != -2)                                                                                   \
            return refused;                                                                                  \
        const int result = REAL (name) (path, flags, mode);                                                  \
        const int saved = errno;                                                                             \
        afterOpen (AT_FDCWD, path, flags, result);                                                           \
        errno = saved;                                                                                       \
        return result;                                                                                       \
    }

OPENAT (openat)
OPENAT (openat64)
OPEN (open)
OPEN (open64)

ssize_t readlink (const char* path, char* buffer, size_t size)
{
    if (isUnderProc (path))
    {
        errno = ENOENT;
        return -1;
    }
    return REAL (readlink) (path, buffer, size);
}

ssize_t readlinkat (int at, const char* path, char* buffer, size_t size)
{
    if (isUnderProc (path))
    {
        errno = ENOENT;
        return -1;
    }
    return REAL (readlinkat) (at, path, buffer, size);
}

DIR* fdopendir (int d)
{
    const char* failure = getenv ("LUMARIS_SHIM_FDOPENDIR_ERRNO");
    if (failure != NULL)
    {
        errno = atoi (failure);
        return NULL;
    }
    return REAL (fdopendir) (d);
}

int flock (int d, int operation)
{
    const char* failure = getenv ("LUMARIS_SHIM_FLOCK_ERRNO");
    if (failure != NULL)
    {
        errno = atoi (failure);
        return -1;
    }
    return REAL (flock) (d, operation);
}

int rename (const char* from, const char* to)
{
    const int result = REAL (rename) (from, to);
    if (result == 0)
        logLine ("rename");
    return result;
}

int renameat (int fromAt, const char* from, int toAt, const char* to)
{
    const int result = REAL (renameat) (fromAt, from, toAt, to);
    if (result == 0)
        logLine ("rename");
    return result;
}

int renameat2 (int fromAt, const char* from, int toAt, const char* to, unsigned int flags)
{
    const int result = REAL (renameat2) (fromAt, from, toAt, to, flags);
    if (result == 0)
        logLine ("rename");
    return result;
}

int fsync (int d)
{
    struct stat status;
    const int folder = fstat (d, &status) == 0 && S_ISDIR (status.st_mode);
    logLine (folder ? "fsync folder" : "fsync file");
    const char* failure = getenv ("LUMARIS_SHIM_FOLDER_FSYNC_ERRNO");
    if (folder && failure != NULL)
    {
        errno = atoi (failure);
        return -1;
    }
    return REAL (fsync) (d);
}
