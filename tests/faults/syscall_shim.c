/* A preload library that fails the file system calls of a test at the system's own level.
 *
 * Loaded with LD_PRELOAD into one run of a program, it watches the calls on paths under one
 * folder (and on the descriptors opened there), counts them once armed, and makes the nth of
 * them fail in a chosen way, or kills the process just before or just after it:
 *
 *   UTABA_SHIM_DIR     the folder whose files are watched (absolute)
 *   UTABA_SHIM_NTH     the watched call to act on, counted from 1 after arming
 *   UTABA_SHIM_ACTION  enospc | eio | eacces | erofs | eagain
 *                                  the call fails with that error, undone
 *                      short       a read or write moves half of its bytes, and says so
 *                      after       the call does its work, then reports EIO
 *                      pulled      the card is gone: this call and every later one fail (EIO)
 *                      kill-before | kill-after   SIGKILL just before / just after the call
 *                      (none: the calls are only counted)
 *   UTABA_SHIM_LOG     a file that receives one line per watched call:
 *                      "<n>\t<call>\t<path>\t<second path>\t<n of the open>", the second
 *                      path being a rename's old name and the last field, for a call on a
 *                      descriptor, the number of the call that opened it (else 0)
 *   UTABA_SHIM_REPORT  a file that receives "<n>\t<call>\t<path>\t<action>" when the shim acts
 *   UTABA_SHIM_ARMED   1: counting starts at once; otherwise the program under test calls
 *                      utaba_shim_arm(1) (found with dlsym) when its command begins, so that
 *                      the files a test lays out beforehand are not counted.
 *   UTABA_SHIM_RECORD  a file that receives, in order, what each watched call that succeeded
 *                      changed on the disk, one line each (paths relative to the folder, ""
 *                      for the folder itself):
 *                        create <path>              an open with O_CREAT made the file
 *                        write <path> <offset> <length> <at>
 *                                                   bytes written (pwrite, write, and the bytes
 *                                                   that copy_file_range or sendfile moved);
 *                                                   the bytes are at <at> in <record>.data
 *                        truncate <path> <length>   ftruncate, or an open with O_TRUNC
 *                        flush <path>               fsync or fdatasync of a file
 *                        flushdir <path>            fsync or fdatasync of a folder
 *                        rename <to> <from>
 *                        unlink <path> | rmdir <path> | mkdir <path>
 *                      fields separated by tabs. With it a descriptor follows its file across
 *                      a rename, so that a write after the rename names the new name.
 *   UTABA_SHIM_LISTINGS  1: opendir of a watched folder is a watched call too (off by default,
 *                      so that the counts of the other tests stay as they are).
 *   UTABA_SHIM_NO_FLUSH  1: fsync and fdatasync of watched descriptors return success without
 *                      flushing anything, and are not recorded (a planted fault: a system
 *                      that drops flushes).
 *   UTABA_SHIM_LOSE_WRITES  a card that does not keep what it is given: write and pwrite on a
 *                      watched descriptor report every byte written, but the file gets
 *                      vanish   nothing of them (its bytes and length stay; write still moves
 *                               the position past them)
 *                      zeros    zero bytes in their place
 *                      and the record shows what the file got. copy_file_range and sendfile
 *                      into a watched descriptor fail with EXDEV then, so that a copier falls
 *                      back to plain writes, which are lost in turn. Every read sees what the
 *                      file really holds (there is no cache in front of it).
 *
 *   UTABA_SHIM_SLOW_MS  a slow card: each write and copy_file_range into a watched descriptor
 *                      first waits this many milliseconds (not counted as anything).
 *
 * glibc reaches the system through several names of each call (open, open64, __open_2, ...);
 * every one of them that a program or libstdc++ can call is wrapped here. Calls that glibc
 * makes inside itself (fopen's own open) do not pass through a preload library.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum action {
    ACT_NONE,
    ACT_ERRNO,
    ACT_SHORT,
    ACT_AFTER,
    ACT_PULLED,
    ACT_KILL_BEFORE,
    ACT_KILL_AFTER,
};

/* What one watched call is to do, decided before it runs. */
enum verdict {
    RUN,          /* run it as it is */
    FAIL,         /* do not run it; fail with g_errno */
    RUN_SHORT,    /* run it over half of its bytes */
    RUN_THEN_EIO, /* run it, then report EIO */
    RUN_THEN_KILL /* run it, then SIGKILL */
};

#define MAX_FDS 4096

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static int g_ready;
static char g_dir[PATH_MAX];
static size_t g_dir_len;
static long g_nth;
static enum action g_action = ACT_NONE;
static int g_errno;
static const char* g_action_name = "";
static int g_armed;
static long g_count;
static int g_pulled;
static int g_log_fd = -1;
static int g_report_fd = -1;
static int g_rec_fd = -1;      /* UTABA_SHIM_RECORD */
static int g_rec_data_fd = -1; /* its bytes */
static off_t g_rec_data_len;
static int g_no_flush;
static long g_slow_ms;
static int g_listings; /* UTABA_SHIM_LISTINGS */
enum lose { LOSE_NONE, LOSE_VANISH, LOSE_ZEROS };
static enum lose g_lose = LOSE_NONE; /* UTABA_SHIM_LOSE_WRITES */
static char* g_fd_path[MAX_FDS];
static long g_fd_open[MAX_FDS]; /* the number of the call that opened the descriptor */

/* The real calls, found once. */
static int (*real_open)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static ssize_t (*real_read)(int, void*, size_t);
static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
static ssize_t (*real_pread)(int, void*, size_t, off_t);
static off_t (*real_lseek)(int, off_t, int);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_close)(int);
static int (*real_ftruncate)(int, off_t);
static int (*real_flock)(int, int);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned int);
static ssize_t (*real_copy_file_range)(int, off_t*, int, off_t*, size_t, unsigned int);
static ssize_t (*real_sendfile)(int, int, off_t*, size_t);
static int (*real_unlink)(const char*);
static int (*real_unlinkat)(int, const char*, int);
static int (*real_mkdir)(const char*, mode_t);
static int (*real_mkdirat)(int, const char*, mode_t);
static DIR* (*real_opendir)(const char*);

#define RESOLVE(name) real_##name = dlsym(RTLD_NEXT, #name)

static void resolve(void) {
    RESOLVE(open);
    RESOLVE(openat);
    RESOLVE(read);
    RESOLVE(write);
    RESOLVE(pwrite);
    RESOLVE(pread);
    RESOLVE(lseek);
    RESOLVE(fsync);
    RESOLVE(fdatasync);
    RESOLVE(close);
    RESOLVE(ftruncate);
    RESOLVE(flock);
    RESOLVE(rename);
    RESOLVE(renameat);
    RESOLVE(renameat2);
    RESOLVE(copy_file_range);
    RESOLVE(sendfile);
    RESOLVE(unlink);
    RESOLVE(unlinkat);
    RESOLVE(mkdir);
    RESOLVE(mkdirat);
    RESOLVE(opendir);
}

static void parse_action(const char* a) {
    static const struct {
        const char* name;
        enum action action;
        int err;
    } table[] = {
        {"enospc", ACT_ERRNO, ENOSPC},     {"eio", ACT_ERRNO, EIO},
        {"eacces", ACT_ERRNO, EACCES},     {"erofs", ACT_ERRNO, EROFS},
        {"eagain", ACT_ERRNO, EAGAIN},
        {"short", ACT_SHORT, 0},           {"after", ACT_AFTER, EIO},
        {"pulled", ACT_PULLED, EIO},       {"kill-before", ACT_KILL_BEFORE, 0},
        {"kill-after", ACT_KILL_AFTER, 0},
    };
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i) {
        if (strcmp(a, table[i].name) == 0) {
            g_action = table[i].action;
            g_errno = table[i].err;
            g_action_name = table[i].name;
            return;
        }
    }
    /* An unknown action is a broken test: say so loudly rather than count silently. */
    static const char msg[] = "syscall_shim: unknown UTABA_SHIM_ACTION\n";
    real_write(2, msg, sizeof msg - 1);
    abort();
}

static int open_log(const char* var) {
    const char* path = getenv(var);
    if (!path || !*path)
        return -1;
    return real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

/* Called with g_lock held. */
static void init_locked(void) {
    if (g_ready)
        return;
    resolve();
    const char* dir = getenv("UTABA_SHIM_DIR");
    if (dir && *dir && strlen(dir) < sizeof g_dir) {
        strcpy(g_dir, dir);
        g_dir_len = strlen(g_dir);
        while (g_dir_len > 1 && g_dir[g_dir_len - 1] == '/')
            g_dir[--g_dir_len] = '\0';
    }
    const char* nth = getenv("UTABA_SHIM_NTH");
    g_nth = nth ? atol(nth) : 0;
    const char* action = getenv("UTABA_SHIM_ACTION");
    if (action && *action)
        parse_action(action);
    const char* armed = getenv("UTABA_SHIM_ARMED");
    g_armed = armed && strcmp(armed, "1") == 0;
    g_log_fd = open_log("UTABA_SHIM_LOG");
    g_report_fd = open_log("UTABA_SHIM_REPORT");
    const char* record = getenv("UTABA_SHIM_RECORD");
    if (record && *record) {
        char data[PATH_MAX + 8];
        snprintf(data, sizeof data, "%s.data", record);
        g_rec_fd = real_open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        g_rec_data_fd = real_open(data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    const char* slow = getenv("UTABA_SHIM_SLOW_MS");
    g_slow_ms = slow ? atol(slow) : 0;
    const char* listings = getenv("UTABA_SHIM_LISTINGS");
    g_listings = listings && strcmp(listings, "1") == 0;
    const char* no_flush = getenv("UTABA_SHIM_NO_FLUSH");
    g_no_flush = no_flush && strcmp(no_flush, "1") == 0;
    const char* lose = getenv("UTABA_SHIM_LOSE_WRITES");
    if (lose && *lose) {
        if (strcmp(lose, "vanish") == 0) {
            g_lose = LOSE_VANISH;
        } else if (strcmp(lose, "zeros") == 0) {
            g_lose = LOSE_ZEROS;
        } else {
            static const char msg[] = "syscall_shim: unknown UTABA_SHIM_LOSE_WRITES\n";
            real_write(2, msg, sizeof msg - 1);
            abort();
        }
    }
    g_ready = 1;
}

static void init(void) {
    pthread_mutex_lock(&g_lock);
    init_locked();
    pthread_mutex_unlock(&g_lock);
}

__attribute__((constructor)) static void shim_start(void) {
    init();
}

/* Starts (on != 0) or stops the counting. */
__attribute__((visibility("default"))) void utaba_shim_arm(int on) {
    pthread_mutex_lock(&g_lock);
    init_locked();
    g_armed = on != 0;
    pthread_mutex_unlock(&g_lock);
}

/* The absolute form of `path` relative to `dirfd` (AT_FDCWD or a watched folder), in `out`. */
static const char* absolute(int dirfd, const char* path, char* out, size_t size) {
    if (!path)
        return NULL;
    if (path[0] == '/')
        return path;
    const char* base = NULL;
    char cwd[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(cwd, sizeof cwd))
            return path;
        base = cwd;
    } else if (dirfd >= 0 && dirfd < MAX_FDS && g_fd_path[dirfd]) {
        base = g_fd_path[dirfd];
    } else {
        return path;
    }
    snprintf(out, size, "%s/%s", base, path);
    return out;
}

static int under_dir(const char* path) {
    if (!g_dir_len || !path)
        return 0;
    return strncmp(path, g_dir, g_dir_len) == 0 &&
           (path[g_dir_len] == '/' || path[g_dir_len] == '\0');
}

static const char* fd_path(int fd) {
    return fd >= 0 && fd < MAX_FDS ? g_fd_path[fd] : NULL;
}

static void track(int fd, const char* path, long n) {
    if (fd < 0 || fd >= MAX_FDS)
        return;
    pthread_mutex_lock(&g_lock);
    free(g_fd_path[fd]);
    g_fd_path[fd] = strdup(path);
    g_fd_open[fd] = n;
    pthread_mutex_unlock(&g_lock);
}

static void untrack(int fd) {
    if (fd < 0 || fd >= MAX_FDS)
        return;
    pthread_mutex_lock(&g_lock);
    free(g_fd_path[fd]);
    g_fd_path[fd] = NULL;
    pthread_mutex_unlock(&g_lock);
}

static void put_line(int fd, long n, const char* call, const char* a, const char* b, long of) {
    if (fd < 0)
        return;
    char line[2 * PATH_MAX + 96];
    int len =
        snprintf(line, sizeof line, "%ld\t%s\t%s\t%s\t%ld\n", n, call, a ? a : "", b ? b : "", of);
    if (len > 0)
        real_write(fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
}

/* Counts a watched call and decides what it does. `can_short` tells whether the call moves
 * bytes (so that a short transfer means something). `path2` is the second name of a rename,
 * `of` the number of the open of a descriptor. The call's number goes to `number` (0 when the
 * shim is not armed). */
static enum verdict decide(const char* call, const char* path, const char* path2, int can_short,
                           long of, long* number) {
    pthread_mutex_lock(&g_lock);
    init_locked();
    if (number)
        *number = 0;
    if (!g_armed) {
        pthread_mutex_unlock(&g_lock);
        return RUN;
    }
    long n = ++g_count;
    if (number)
        *number = n;
    put_line(g_log_fd, n, call, path, path2, of);
    enum verdict v = RUN;
    int fire = g_nth > 0 && n == g_nth;
    if (g_pulled) {
        v = FAIL;
    } else if (fire) {
        switch (g_action) {
            case ACT_ERRNO:
                v = FAIL;
                break;
            case ACT_SHORT:
                v = can_short ? RUN_SHORT : RUN;
                fire = can_short;
                break;
            case ACT_AFTER:
                v = RUN_THEN_EIO;
                break;
            case ACT_PULLED:
                g_pulled = 1;
                v = FAIL;
                break;
            case ACT_KILL_BEFORE:
                put_line(g_report_fd, n, call, path, g_action_name, of);
                raise(SIGKILL);
                break;
            case ACT_KILL_AFTER:
                v = RUN_THEN_KILL;
                break;
            case ACT_NONE:
                fire = 0;
                break;
        }
        if (fire && g_action != ACT_KILL_BEFORE)
            put_line(g_report_fd, n, call, path, g_action_name, of);
    }
    pthread_mutex_unlock(&g_lock);
    return v;
}

/* ---- The record of what the calls changed (UTABA_SHIM_RECORD) ---- */

static int recording(void) {
    return g_rec_fd >= 0 && g_armed;
}

/* `path` relative to the watched folder ("" for the folder itself); a path outside it as it
 * is, so that a reader of the record sees it for what it is. */
static const char* relative(const char* path) {
    if (!under_dir(path))
        return path;
    const char* r = path + g_dir_len;
    return *r == '/' ? r + 1 : r;
}

static void write_all(int fd, const void* buf, size_t len) {
    const char* p = buf;
    while (len > 0) {
        ssize_t n = real_write(fd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        len -= (size_t)n;
    }
}

/* One line of the record: the operation, one or two paths, up to three numbers (count). */
static void record_line(const char* op, const char* path, const char* path2, int count, long long a,
                        long long b, long long c) {
    char line[2 * PATH_MAX + 128];
    int len = snprintf(line, sizeof line, "%s\t%s", op, relative(path));
    if (path2 && len > 0 && (size_t)len < sizeof line)
        len += snprintf(line + len, sizeof line - (size_t)len, "\t%s", relative(path2));
    const long long v[3] = {a, b, c};
    for (int i = 0; i < count && len > 0 && (size_t)len < sizeof line; ++i)
        len += snprintf(line + len, sizeof line - (size_t)len, "\t%lld", v[i]);
    if (len <= 0 || (size_t)len >= sizeof line - 1)
        return;
    line[len++] = '\n';
    write_all(g_rec_fd, line, (size_t)len);
}

static void record(const char* op, const char* path, const char* path2, int count, long long a,
                   long long b, long long c) {
    const int saved = errno;
    pthread_mutex_lock(&g_lock);
    record_line(op, path, path2, count, a, b, c);
    pthread_mutex_unlock(&g_lock);
    errno = saved;
}

/* The path of a watched descriptor while recording, else NULL (copied into `out`). */
static const char* recorded_path(int fd, char* out, size_t size) {
    if (!recording())
        return NULL;
    pthread_mutex_lock(&g_lock);
    const char* p = fd_path(fd);
    if (p)
        snprintf(out, size, "%s", p);
    pthread_mutex_unlock(&g_lock);
    return p ? out : NULL;
}

/* Where the next plain write on `fd` lands: its position, or its end when it appends. */
static off_t write_position(int fd) {
    const int saved = errno;
    off_t at;
    const int fl = fcntl(fd, F_GETFL);
    struct stat st;
    if (fl >= 0 && (fl & O_APPEND) && fstat(fd, &st) == 0)
        at = st.st_size;
    else
        at = real_lseek(fd, 0, SEEK_CUR);
    errno = saved;
    return at;
}

/* Records `len` bytes written at `offset` of the file at `path`; their copy goes to the side
 * file. */
static void record_write(const char* path, off_t offset, const void* buf, size_t len) {
    const int saved = errno;
    pthread_mutex_lock(&g_lock);
    const off_t at = g_rec_data_len;
    write_all(g_rec_data_fd, buf, len);
    g_rec_data_len += (off_t)len;
    record_line("write", path, NULL, 3, (long long)offset, (long long)len, (long long)at);
    pthread_mutex_unlock(&g_lock);
    errno = saved;
}

/* Records the `len` bytes that a copy moved from `in` (at `in_at`) to `path` at `out_at`: they
 * are read back from the source. */
static void record_copy(const char* path, off_t out_at, int in, off_t in_at, size_t len) {
    const int saved = errno;
    char* buf = malloc(len ? len : 1);
    size_t done = 0;
    while (buf && done < len) {
        ssize_t n = real_pread(in, buf + done, len - done, in_at + (off_t)done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    if (buf && done == len) {
        record_write(path, out_at, buf, len);
    } else {
        /* A source that cannot be read back makes the record useless: say so in it. */
        record("unreadable-copy", path, NULL, 2, (long long)out_at, (long long)len, 0);
    }
    free(buf);
    errno = saved;
}

/* After a rename while recording, descriptors open on the old name follow the file. */
static void retarget(const char* from, const char* to) {
    pthread_mutex_lock(&g_lock);
    for (int fd = 0; fd < MAX_FDS; ++fd) {
        if (g_fd_path[fd] && strcmp(g_fd_path[fd], from) == 0) {
            free(g_fd_path[fd]);
            g_fd_path[fd] = strdup(to);
        }
    }
    pthread_mutex_unlock(&g_lock);
}

static void kill_now(void) {
    raise(SIGKILL);
}

/* ---- Calls on names ---- */

static int do_openat(const char* call, int dirfd, const char* path, int flags, mode_t mode) {
    if (!g_ready)
        init();
    char buf[PATH_MAX + 1];
    const char* abs = absolute(dirfd, path, buf, sizeof buf);
    if (!under_dir(abs))
        return real_openat(dirfd, path, flags, mode);
    long n = 0;
    enum verdict v = decide(call, abs, NULL, 0, 0, &n);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    int existed = 1;
    struct stat st;
    if (recording() && (flags & O_CREAT))
        existed = fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
    int fd = real_openat(dirfd, path, flags, mode);
    if (v == RUN_THEN_EIO && fd >= 0) {
        real_close(fd);
        errno = EIO;
        return -1;
    }
    if (fd >= 0)
        track(fd, abs, n);
    if (fd >= 0 && recording()) {
        if (!existed)
            record("create", abs, NULL, 0, 0, 0, 0);
        else if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY)
            record("truncate", abs, NULL, 1, 0, 0, 0);
    }
    if (v == RUN_THEN_KILL)
        kill_now();
    return fd;
}

static mode_t mode_arg(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return do_openat("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return do_openat("open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return do_openat("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return do_openat("openat", dirfd, path, flags, mode);
}

/* The checked forms that _FORTIFY_SOURCE builds call when no mode is passed. */
int __open_2(const char* path, int flags) {
    return do_openat("open", AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
    return do_openat("open", AT_FDCWD, path, flags, 0);
}
int __openat_2(int dirfd, const char* path, int flags) {
    return do_openat("openat", dirfd, path, flags, 0);
}
int __openat64_2(int dirfd, const char* path, int flags) {
    return do_openat("openat", dirfd, path, flags, 0);
}

int creat(const char* path, mode_t mode) {
    return do_openat("open", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
    return do_openat("open", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

static int do_renameat2(const char* call, int olddir, const char* from, int newdir, const char* to,
                        unsigned int flags) {
    if (!g_ready)
        init();
    char b1[PATH_MAX + 1], b2[PATH_MAX + 1];
    const char* a1 = absolute(olddir, from, b1, sizeof b1);
    const char* a2 = absolute(newdir, to, b2, sizeof b2);
    int watched = under_dir(a1) || under_dir(a2);
    enum verdict v = watched ? decide(call, a2, a1, 0, 0, NULL) : RUN;
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    int r = flags ? real_renameat2(olddir, from, newdir, to, flags)
                  : real_renameat(olddir, from, newdir, to);
    if (r == 0 && watched && recording()) {
        record("rename", a2, a1, 0, 0, 0, 0);
        retarget(a1, a2);
    }
    if (v == RUN_THEN_EIO && r == 0) {
        errno = EIO;
        return -1;
    }
    if (v == RUN_THEN_KILL)
        kill_now();
    return r;
}

int rename(const char* from, const char* to) {
    return do_renameat2("rename", AT_FDCWD, from, AT_FDCWD, to, 0);
}
int renameat(int olddir, const char* from, int newdir, const char* to) {
    return do_renameat2("renameat", olddir, from, newdir, to, 0);
}
int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned int flags) {
    return do_renameat2("renameat2", olddir, from, newdir, to, flags);
}

static int do_unlinkat(const char* call, int dirfd, const char* path, int flags) {
    if (!g_ready)
        init();
    char buf[PATH_MAX + 1];
    const char* abs = absolute(dirfd, path, buf, sizeof buf);
    enum verdict v = under_dir(abs) ? decide(call, abs, NULL, 0, 0, NULL) : RUN;
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    int r = real_unlinkat(dirfd, path, flags);
    if (r == 0 && under_dir(abs) && recording())
        record(flags & AT_REMOVEDIR ? "rmdir" : "unlink", abs, NULL, 0, 0, 0, 0);
    if (v == RUN_THEN_EIO && r == 0) {
        errno = EIO;
        return -1;
    }
    if (v == RUN_THEN_KILL)
        kill_now();
    return r;
}

int unlink(const char* path) {
    return do_unlinkat("unlink", AT_FDCWD, path, 0);
}
int unlinkat(int dirfd, const char* path, int flags) {
    return do_unlinkat("unlinkat", dirfd, path, flags);
}

static int do_mkdirat(const char* call, int dirfd, const char* path, mode_t mode) {
    if (!g_ready)
        init();
    char buf[PATH_MAX + 1];
    const char* abs = absolute(dirfd, path, buf, sizeof buf);
    enum verdict v = under_dir(abs) ? decide(call, abs, NULL, 0, 0, NULL) : RUN;
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    int r = real_mkdirat(dirfd, path, mode);
    if (r == 0 && under_dir(abs) && recording())
        record("mkdir", abs, NULL, 0, 0, 0, 0);
    if (v == RUN_THEN_EIO && r == 0) {
        errno = EIO;
        return -1;
    }
    if (v == RUN_THEN_KILL)
        kill_now();
    return r;
}

int mkdir(const char* path, mode_t mode) {
    return do_mkdirat("mkdir", AT_FDCWD, path, mode);
}
int mkdirat(int dirfd, const char* path, mode_t mode) {
    return do_mkdirat("mkdirat", dirfd, path, mode);
}

/* A folder opened for listing (with UTABA_SHIM_LISTINGS only). */
DIR* opendir(const char* path) {
    if (!g_ready)
        init();
    char buf[PATH_MAX + 1];
    const char* abs = absolute(AT_FDCWD, path, buf, sizeof buf);
    enum verdict v = g_listings && under_dir(abs) ? decide("opendir", abs, NULL, 0, 0, NULL) : RUN;
    if (v == FAIL) {
        errno = g_errno;
        return NULL;
    }
    DIR* dir = real_opendir(path);
    if (v == RUN_THEN_EIO && dir) {
        closedir(dir);
        errno = EIO;
        return NULL;
    }
    if (v == RUN_THEN_KILL)
        kill_now();
    return dir;
}

/* ---- Calls on descriptors ---- */

/* The verdict for a call on `fd`; RUN for a descriptor that is not watched. */
static enum verdict on_fd(const char* call, int fd, int can_short) {
    if (!g_ready)
        init();
    pthread_mutex_lock(&g_lock);
    const char* p = fd_path(fd);
    char path[PATH_MAX + 1];
    long of = 0;
    if (p) {
        snprintf(path, sizeof path, "%s", p);
        of = g_fd_open[fd];
    }
    pthread_mutex_unlock(&g_lock);
    return p ? decide(call, path, NULL, can_short, of, NULL) : RUN;
}

/* Ends a call that ran: EIO or a kill as the verdict says. */
static ssize_t finish(enum verdict v, ssize_t r) {
    if (v == RUN_THEN_KILL)
        kill_now();
    if (v == RUN_THEN_EIO && r >= 0) {
        errno = EIO;
        return -1;
    }
    return r;
}

static size_t half(enum verdict v, size_t count) {
    return v == RUN_SHORT ? count / 2 : count;
}

ssize_t read(int fd, void* buf, size_t count) {
    enum verdict v = on_fd("read", fd, count >= 2);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    return finish(v, real_read(fd, buf, half(v, count)));
}

ssize_t __read_chk(int fd, void* buf, size_t count, size_t buflen) {
    (void)buflen;
    return read(fd, buf, count);
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    enum verdict v = on_fd("pread", fd, count >= 2);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    return finish(v, real_pread(fd, buf, half(v, count), offset));
}
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
    return pread(fd, buf, count, offset);
}

/* A write of `count` bytes at `offset` (-1: at the position) on watched `fd` that the card does
 * not keep (UTABA_SHIM_LOSE_WRITES): it reports them all written. What the file got is recorded
 * under `rec` (a recorded path, or NULL) as a write at `at`. */
static ssize_t lose_write(int fd, size_t count, off_t offset, const char* rec, off_t at) {
    if (g_lose == LOSE_VANISH) {
        if (offset < 0 && real_lseek(fd, (off_t)count, SEEK_CUR) < 0)
            return -1;
        return (ssize_t)count;
    }
    void* zero = calloc(count ? count : 1, 1);
    if (!zero) {
        errno = ENOMEM;
        return -1;
    }
    const ssize_t r =
        offset < 0 ? real_write(fd, zero, count) : real_pwrite(fd, zero, count, offset);
    if (rec && r > 0 && at >= 0)
        record_write(rec, at, zero, (size_t)r);
    free(zero);
    return r;
}

/* Waits UTABA_SHIM_SLOW_MS before a write into `fd` when it is watched. */
static void slow_down(int fd) {
    if (g_slow_ms <= 0)
        return;
    pthread_mutex_lock(&g_lock);
    const int watched = fd_path(fd) != NULL;
    pthread_mutex_unlock(&g_lock);
    if (watched) {
        struct timespec pause = {g_slow_ms / 1000, (g_slow_ms % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
}

ssize_t write(int fd, const void* buf, size_t count) {
    enum verdict v = on_fd("write", fd, count >= 2);
    slow_down(fd);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    char path[PATH_MAX + 1];
    const char* rec = recorded_path(fd, path, sizeof path);
    const off_t at = rec ? write_position(fd) : -1;
    if (g_lose != LOSE_NONE && fd_path(fd))
        return finish(v, lose_write(fd, half(v, count), -1, rec, at));
    const ssize_t r = real_write(fd, buf, half(v, count));
    if (rec && r > 0 && at >= 0)
        record_write(rec, at, buf, (size_t)r);
    return finish(v, r);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    enum verdict v = on_fd("pwrite", fd, count >= 2);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    char path[PATH_MAX + 1];
    const char* rec = recorded_path(fd, path, sizeof path);
    if (g_lose != LOSE_NONE && fd_path(fd))
        return finish(v, lose_write(fd, half(v, count), offset, rec, offset));
    const ssize_t r = real_pwrite(fd, buf, half(v, count), offset);
    if (rec && r > 0)
        record_write(rec, offset, buf, (size_t)r);
    return finish(v, r);
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
    return pwrite(fd, buf, count, offset);
}

off_t lseek(int fd, off_t offset, int whence) {
    enum verdict v = on_fd("lseek", fd, 0);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    return (off_t)finish(v, real_lseek(fd, offset, whence));
}
off_t lseek64(int fd, off_t offset, int whence) {
    return lseek(fd, offset, whence);
}

/* Records a flush of a watched descriptor: of a file, or of a folder. */
static void record_flush(int fd) {
    char path[PATH_MAX + 1];
    const char* rec = recorded_path(fd, path, sizeof path);
    struct stat st;
    if (rec)
        record(fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "flushdir" : "flush", rec, NULL, 0, 0,
               0, 0);
}

int fsync(int fd) {
    enum verdict v = on_fd("fsync", fd, 0);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    if (g_no_flush && fd_path(fd))
        return (int)finish(v, 0);
    const int r = real_fsync(fd);
    if (r == 0)
        record_flush(fd);
    return (int)finish(v, r);
}

int fdatasync(int fd) {
    enum verdict v = on_fd("fdatasync", fd, 0);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    if (g_no_flush && fd_path(fd))
        return (int)finish(v, 0);
    const int r = real_fdatasync(fd);
    if (r == 0)
        record_flush(fd);
    return (int)finish(v, r);
}

int ftruncate(int fd, off_t length) {
    enum verdict v = on_fd("ftruncate", fd, 0);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    char path[PATH_MAX + 1];
    const char* rec = recorded_path(fd, path, sizeof path);
    const int r = real_ftruncate(fd, length);
    if (rec && r == 0)
        record("truncate", rec, NULL, 1, (long long)length, 0, 0);
    return (int)finish(v, r);
}
int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}

int flock(int fd, int operation) {
    enum verdict v = on_fd("flock", fd, 0);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    return (int)finish(v, real_flock(fd, operation));
}

int close(int fd) {
    enum verdict v = on_fd("close", fd, 0);
    untrack(fd);
    /* The descriptor is released whatever close reports, as Linux does. */
    int r = real_close(fd);
    if (v == FAIL) {
        errno = g_errno;
        return -1;
    }
    return (int)finish(v, r);
}

ssize_t copy_file_range(int in, off_t* in_off, int out, off_t* out_off, size_t len,
                        unsigned int flags) {
    enum verdict v = on_fd("copy_file_range", fd_path(out) ? out : in, len >= 2);
    slow_down(out);
    if (v == FAIL || (g_lose != LOSE_NONE && fd_path(out))) {
        errno = v == FAIL ? g_errno : EXDEV;
        return -1;
    }
    char path[PATH_MAX + 1];
    const char* rec = recorded_path(out, path, sizeof path);
    const off_t out_at = !rec ? -1 : out_off ? *out_off : write_position(out);
    const off_t in_at = !rec ? -1 : in_off ? *in_off : real_lseek(in, 0, SEEK_CUR);
    const ssize_t r = real_copy_file_range(in, in_off, out, out_off, half(v, len), flags);
    if (rec && r > 0)
        record_copy(rec, out_at, in, in_at, (size_t)r);
    return finish(v, r);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
    enum verdict v = on_fd("sendfile", fd_path(out) ? out : in, count >= 2);
    if (v == FAIL || (g_lose != LOSE_NONE && fd_path(out))) {
        errno = v == FAIL ? g_errno : EXDEV;
        return -1;
    }
    char path[PATH_MAX + 1];
    const char* rec = recorded_path(out, path, sizeof path);
    const off_t out_at = rec ? write_position(out) : -1;
    const off_t in_at = !rec ? -1 : offset ? *offset : real_lseek(in, 0, SEEK_CUR);
    const ssize_t r = real_sendfile(out, in, offset, half(v, count));
    if (rec && r > 0)
        record_copy(rec, out_at, in, in_at, (size_t)r);
    return finish(v, r);
}
ssize_t sendfile64(int out, int in, off_t* offset, size_t count) {
    return sendfile(out, in, offset, count);
}
