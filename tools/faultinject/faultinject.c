// A preloaded library that makes one chosen file operation of a process fail, so that the
// programs' handling of a full disk or a failing device can be tried at every point of a run.
//
//   LD_PRELOAD=libbrvfaultinject.so BRV_FAULT_AT=N brvimp10 --batch ...
//
// Counted operations, in the order the process makes them (all threads together): writes
// (write, pwrite, writev, pwritev, fwrite, fflush, copy_file_range, sendfile), fsync and
// fdatasync, renames, and opens for writing (open, openat, creat, fopen with a mode that
// writes). Only operations on regular files count, and with BRV_FAULT_UNDER only those on
// files below that directory; the terminal, pipes and the harness's own files stay out.
//
//   BRV_FAULT_AT=N          the Nth counted operation fails (unset or 0: none does)
//   BRV_FAULT_ERRNO=E       ENOSPC (default) or EIO
//   BRV_FAULT_PERSIST=1     every counted operation from the Nth on fails (a disk that stays full)
//   BRV_FAULT_OPS=LIST      which kinds count: write,fsync,rename,open (default all)
//   BRV_FAULT_UNDER=DIR     only files below DIR count
//   BRV_FAULT_COUNT_FILE=F  at exit, the number of counted operations is written to F
//   BRV_FAULT_LOG=F         each failed operation appends "N kind path" to F
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum kind { KIND_WRITE = 1, KIND_FSYNC = 2, KIND_RENAME = 4, KIND_OPEN = 8 };

static atomic_long counted;
static long fault_at;
static int fault_errno = ENOSPC;
static int persist;
static int kinds = KIND_WRITE | KIND_FSYNC | KIND_RENAME | KIND_OPEN;
static char under[4096];
static size_t under_len;
static const char* count_file;
static const char* log_file;

#define REAL(name) real_##name
#define DECLARE_REAL(ret, name, ...) static ret (*real_##name)(__VA_ARGS__)

DECLARE_REAL(ssize_t, write, int, const void*, size_t);
DECLARE_REAL(ssize_t, pwrite, int, const void*, size_t, off_t);
DECLARE_REAL(ssize_t, pwrite64, int, const void*, size_t, off64_t);
DECLARE_REAL(ssize_t, writev, int, const struct iovec*, int);
DECLARE_REAL(ssize_t, pwritev, int, const struct iovec*, int, off_t);
DECLARE_REAL(ssize_t, pwritev64, int, const struct iovec*, int, off64_t);
DECLARE_REAL(ssize_t, pwritev2, int, const struct iovec*, int, off_t, int);
DECLARE_REAL(size_t, fwrite, const void*, size_t, size_t, FILE*);
DECLARE_REAL(int, fflush, FILE*);
DECLARE_REAL(ssize_t, copy_file_range, int, off64_t*, int, off64_t*, size_t, unsigned);
DECLARE_REAL(ssize_t, sendfile, int, int, off_t*, size_t);
DECLARE_REAL(int, fsync, int);
DECLARE_REAL(int, fdatasync, int);
DECLARE_REAL(int, rename, const char*, const char*);
DECLARE_REAL(int, renameat, int, const char*, int, const char*);
DECLARE_REAL(int, renameat2, int, const char*, int, const char*, unsigned);
DECLARE_REAL(int, open, const char*, int, ...);
DECLARE_REAL(int, open64, const char*, int, ...);
DECLARE_REAL(int, openat, int, const char*, int, ...);
DECLARE_REAL(int, openat64, int, const char*, int, ...);
DECLARE_REAL(int, creat, const char*, mode_t);
DECLARE_REAL(int, creat64, const char*, mode_t);
DECLARE_REAL(FILE*, fopen, const char*, const char*);
DECLARE_REAL(FILE*, fopen64, const char*, const char*);

static void* next_symbol(const char* name) { return dlsym(RTLD_NEXT, name); }

#define RESOLVE(name)                                              \
  do {                                                             \
    if (!real_##name) *(void**)(&real_##name) = next_symbol(#name); \
  } while (0)

static void resolve_all(void) {
  RESOLVE(write); RESOLVE(pwrite); RESOLVE(pwrite64); RESOLVE(writev); RESOLVE(pwritev);
  RESOLVE(pwritev64); RESOLVE(pwritev2); RESOLVE(fwrite); RESOLVE(fflush);
  RESOLVE(copy_file_range); RESOLVE(sendfile); RESOLVE(fsync); RESOLVE(fdatasync);
  RESOLVE(rename); RESOLVE(renameat); RESOLVE(renameat2); RESOLVE(open); RESOLVE(open64);
  RESOLVE(openat); RESOLVE(openat64); RESOLVE(creat); RESOLVE(creat64); RESOLVE(fopen);
  RESOLVE(fopen64);
}

static void write_count_file(void) {
  if (!count_file) return;
  resolve_all();
  const int fd = real_open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[32];
  const int n = snprintf(text, sizeof text, "%ld\n", atomic_load(&counted));
  if (n > 0) (void)!real_write(fd, text, (size_t)n);
  close(fd);
}

__attribute__((constructor)) static void start(void) {
  resolve_all();
  const char* at = getenv("BRV_FAULT_AT");
  if (at) fault_at = strtol(at, NULL, 10);
  const char* e = getenv("BRV_FAULT_ERRNO");
  if (e && strcmp(e, "EIO") == 0) fault_errno = EIO;
  const char* p = getenv("BRV_FAULT_PERSIST");
  persist = p && *p && strcmp(p, "0") != 0;
  const char* ops = getenv("BRV_FAULT_OPS");
  if (ops && *ops) {
    kinds = 0;
    if (strstr(ops, "write")) kinds |= KIND_WRITE;
    if (strstr(ops, "fsync")) kinds |= KIND_FSYNC;
    if (strstr(ops, "rename")) kinds |= KIND_RENAME;
    if (strstr(ops, "open")) kinds |= KIND_OPEN;
  }
  const char* u = getenv("BRV_FAULT_UNDER");
  if (u && *u && strlen(u) < sizeof under - 1) {
    strcpy(under, u);
    under_len = strlen(under);
    while (under_len > 1 && under[under_len - 1] == '/') under[--under_len] = '\0';
  }
  count_file = getenv("BRV_FAULT_COUNT_FILE");
  log_file = getenv("BRV_FAULT_LOG");
  atexit(write_count_file);
}

// Whether an absolute or working-directory-relative path is one whose operations count.
static int path_counts(int dirfd, const char* path) {
  if (!path) return 0;
  char full[8192];
  if (path[0] == '/') {
    snprintf(full, sizeof full, "%s", path);
  } else {
    char base[4096];
    if (dirfd != AT_FDCWD) {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
      const ssize_t n = readlink(link, base, sizeof base - 1);
      if (n <= 0) return 0;
      base[n] = '\0';
    } else if (!getcwd(base, sizeof base)) {
      return 0;
    }
    snprintf(full, sizeof full, "%s/%s", base, path);
  }
  if (strncmp(full, "/proc/", 6) == 0 || strncmp(full, "/dev/", 5) == 0 ||
      strncmp(full, "/sys/", 5) == 0)
    return 0;
  if (under_len == 0) return 1;
  return strncmp(full, under, under_len) == 0 &&
         (full[under_len] == '/' || full[under_len] == '\0');
}

// Whether operations on this descriptor count: a regular file, below BRV_FAULT_UNDER if set.
static int fd_counts(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  if (under_len == 0) return 1;
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return path_counts(AT_FDCWD, target);
}

static void log_fault(long n, const char* what, const char* path, int fd) {
  if (!log_file) return;
  char target[4096] = "";
  if (path) {
    snprintf(target, sizeof target, "%s", path);
  } else if (fd >= 0) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t len = readlink(link, target, sizeof target - 1);
    target[len > 0 ? len : 0] = '\0';
  }
  const int out = real_open(log_file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return;
  char line[4400];
  const int len = snprintf(line, sizeof line, "%ld %s %s %s\n", n, what, target,
                           fault_errno == EIO ? "EIO" : "ENOSPC");
  if (len > 0) (void)!real_write(out, line, (size_t)len);
  close(out);
}

// Counts one operation of `kind`; true when it is to fail (errno is then set).
static int inject(int kind, const char* what, const char* path, int fd) {
  if (!(kinds & kind)) return 0;
  const long n = atomic_fetch_add(&counted, 1) + 1;
  if (fault_at <= 0 || n < fault_at || (n > fault_at && !persist)) return 0;
  log_fault(n, what, path, fd);
  errno = fault_errno;
  return 1;
}

static int fd_fails(int kind, const char* what, int fd) {
  return (kinds & kind) && fd_counts(fd) && inject(kind, what, NULL, fd);
}

static int writes_file(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

static int mode_writes(const char* mode) {
  return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'));
}

static int open_fails(int dirfd, const char* path, int flags) {
  return (kinds & KIND_OPEN) && writes_file(flags) && path_counts(dirfd, path) &&
         inject(KIND_OPEN, "open", path, -1);
}

ssize_t write(int fd, const void* buf, size_t n) {
  RESOLVE(write);
  if (fd_fails(KIND_WRITE, "write", fd)) return -1;
  return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  RESOLVE(pwrite);
  if (fd_fails(KIND_WRITE, "pwrite", fd)) return -1;
  return real_pwrite(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
  RESOLVE(pwrite64);
  if (fd_fails(KIND_WRITE, "pwrite", fd)) return -1;
  return real_pwrite64(fd, buf, n, off);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  RESOLVE(writev);
  if (fd_fails(KIND_WRITE, "writev", fd)) return -1;
  return real_writev(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t off) {
  RESOLVE(pwritev);
  if (fd_fails(KIND_WRITE, "pwritev", fd)) return -1;
  return real_pwritev(fd, iov, count, off);
}

ssize_t pwritev64(int fd, const struct iovec* iov, int count, off64_t off) {
  RESOLVE(pwritev64);
  if (fd_fails(KIND_WRITE, "pwritev", fd)) return -1;
  return real_pwritev64(fd, iov, count, off);
}

ssize_t pwritev2(int fd, const struct iovec* iov, int count, off_t off, int flags) {
  RESOLVE(pwritev2);
  if (fd_fails(KIND_WRITE, "pwritev", fd)) return -1;
  return real_pwritev2(fd, iov, count, off, flags);
}

size_t fwrite(const void* buf, size_t size, size_t count, FILE* stream) {
  RESOLVE(fwrite);
  if (fd_fails(KIND_WRITE, "fwrite", fileno(stream))) return 0;
  return real_fwrite(buf, size, count, stream);
}

int fflush(FILE* stream) {
  RESOLVE(fflush);
  if (stream && fd_fails(KIND_WRITE, "fflush", fileno(stream))) return EOF;
  return real_fflush(stream);
}

ssize_t copy_file_range(int in, off64_t* inOff, int out, off64_t* outOff, size_t n,
                        unsigned flags) {
  RESOLVE(copy_file_range);
  if (fd_fails(KIND_WRITE, "copy_file_range", out)) return -1;
  return real_copy_file_range(in, inOff, out, outOff, n, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t n) {
  RESOLVE(sendfile);
  if (fd_fails(KIND_WRITE, "sendfile", out)) return -1;
  return real_sendfile(out, in, offset, n);
}

int fsync(int fd) {
  RESOLVE(fsync);
  if (fd_fails(KIND_FSYNC, "fsync", fd)) return -1;
  return real_fsync(fd);
}

int fdatasync(int fd) {
  RESOLVE(fdatasync);
  if (fd_fails(KIND_FSYNC, "fdatasync", fd)) return -1;
  return real_fdatasync(fd);
}

static int rename_fails(int olddir, const char* from, int newdir, const char* to) {
  return (kinds & KIND_RENAME) && (path_counts(olddir, from) || path_counts(newdir, to)) &&
         inject(KIND_RENAME, "rename", to, -1);
}

int rename(const char* from, const char* to) {
  RESOLVE(rename);
  if (rename_fails(AT_FDCWD, from, AT_FDCWD, to)) return -1;
  return real_rename(from, to);
}

int renameat(int olddir, const char* from, int newdir, const char* to) {
  RESOLVE(renameat);
  if (rename_fails(olddir, from, newdir, to)) return -1;
  return real_renameat(olddir, from, newdir, to);
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
  RESOLVE(renameat2);
  if (rename_fails(olddir, from, newdir, to)) return -1;
  return real_renameat2(olddir, from, newdir, to, flags);
}

static mode_t mode_argument(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

// The mode argument of an open wrapper, present only when its flags create a file.
#define READ_MODE(flags, mode)                    \
  va_list args;                                   \
  va_start(args, flags);                          \
  const mode_t mode = mode_argument(flags, args); \
  va_end(args)

typedef int (*open_function)(const char*, int, ...);
typedef int (*openat_function)(int, const char*, int, ...);

// The body of every open wrapper: the fault, else the real function the wrapper stands for
// (the one taking a directory when it is given, else the one taking a path).
static int open_counted(openat_function real_at, open_function real, int dirfd, const char* path,
                        int flags, mode_t mode) {
  if (open_fails(dirfd, path, flags)) return -1;
  return real_at ? real_at(dirfd, path, flags, mode) : real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  RESOLVE(open);
  READ_MODE(flags, mode);
  return open_counted(NULL, real_open, AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  RESOLVE(open64);
  READ_MODE(flags, mode);
  return open_counted(NULL, real_open64, AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  RESOLVE(openat);
  READ_MODE(flags, mode);
  return open_counted(real_openat, NULL, dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  RESOLVE(openat64);
  READ_MODE(flags, mode);
  return open_counted(real_openat64, NULL, dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  RESOLVE(creat);
  if (open_fails(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC)) return -1;
  return real_creat(path, mode);
}

int creat64(const char* path, mode_t mode) {
  RESOLVE(creat64);
  if (open_fails(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC)) return -1;
  return real_creat64(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  RESOLVE(fopen);
  if (mode_writes(mode) && open_fails(AT_FDCWD, path, O_WRONLY)) return NULL;
  return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  RESOLVE(fopen64);
  if (mode_writes(mode) && open_fails(AT_FDCWD, path, O_WRONLY)) return NULL;
  return real_fopen64(path, mode);
}
