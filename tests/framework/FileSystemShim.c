/* Preloaded into a settings saver (LD_PRELOAD), it stands in for what this machine's file systems and
   kernel settings do not give:
   LUMARIS_SHIM_FLOCK_ERRNO=N   every flock fails with errno N, as on a home whose file system has no
                                locks (an NFS lock manager out of reach: ENOLCK);
   LUMARIS_SHIM_REFUSED_LINK=P  an open that follows the link at P fails with EACCES, as the kernel's
                                fs.protected_symlinks refuses another user's link in a sticky folder;
   LUMARIS_SHIM_LOG=P           each rename that succeeds and each fsync (of a folder or of a file) is
                                appended to P as a line. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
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

#define OPENAT(name)                                                                                         \
    int name (int at, const char* path, int flags, ...)                                                      \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start (arguments, flags);                                                                         \
        const mode_t mode = modeArgument (flags, arguments);                                                 \
        va_end (arguments);                                                                                  \
        if (followsRefusedLink (at, path, flags))                                                            \
        {                                                                                                    \
            errno = EACCES;                                                                                  \
            return -1;                                                                                       \
        }                                                                                                    \
        return REAL (name) (at, path, flags, mode);                                                          \
    }

#define OPEN(name)                                                                                           \
    int name (const char* path, int flags, ...)                                                              \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start (arguments, flags);                                                                         \
        const mode_t mode = modeArgument (flags, arguments);                                                 \
        va_end (arguments);                                                                                  \
        if (followsRefusedLink (AT_FDCWD, path, flags))                                                      \
        {                                                                                                    \
            errno = EACCES;                                                                                  \
            return -1;                                                                                       \
        }                                                                                                    \
        return REAL (name) (path, flags, mode);                                                              \
    }

OPENAT (openat)
OPENAT (openat64)
OPEN (open)
OPEN (open64)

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
    logLine (fstat (d, &status) == 0 && S_ISDIR (status.st_mode) ? "fsync folder" : "fsync file");
    return REAL (fsync) (d);
}
