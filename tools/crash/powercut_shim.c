// LD_PRELOAD library that simulates a power cut inside the process it is loaded into.
//
// It watches every file below CRASH_DIR. The content a file had at its last fsync
// (or when the process started) is what the disk is known to hold; everything
// written since may or may not have reached it. Creating, renaming and removing
// names is likewise only known to be on the disk once their folder was fsynced.
//
// At the CRASH_AT-th file system call on a watched path (writes, syncs, truncates,
// creations, renames, removals), before that call runs, the shim makes the disk
// look as after a cut: of the name changes not yet synced it keeps the ones made
// before a random point and undoes the rest (a journalling file system keeps name
// changes in order); then every file gets, sector by sector, either its synced
// content or its current one, at random, and either its synced or its current
// length. The process then ends at once with exit code 99.
//
// Environment: CRASH_DIR (required), CRASH_AT (0: never cut, only count),
// CRASH_SEED, CRASH_COUNT_FILE (the number of calls seen is written there at exit),
// CRASH_TRACE (every counted call is written to standard error).
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define SECTOR 512

static char g_dir[PATH_MAX];
static size_t g_dirLen;
static long g_cutAt;
static long g_events;
static uint64_t g_rand = 88172645463325252ULL;
static int g_inShim;

// ---- real functions -----------------------------------------------------------

#define REAL(name, ret, ...)                                      \
  static ret (*real_##name)(__VA_ARGS__);                         \
  static void load_##name(void) {                                 \
    if (!real_##name)                                             \
      real_##name = (ret(*)(__VA_ARGS__))dlsym(RTLD_NEXT, #name); \
  }
REAL(open, int, const char *, int, ...)
REAL(open64, int, const char *, int, ...)
REAL(openat, int, int, const char *, int, ...)
REAL(openat64, int, int, const char *, int, ...)
REAL(creat, int, const char *, mode_t)
REAL(fopen, FILE *, const char *, const char *)
REAL(fopen64, FILE *, const char *, const char *)
REAL(write, ssize_t, int, const void *, size_t)
REAL(pwrite, ssize_t, int, const void *, size_t, off_t)
REAL(pwrite64, ssize_t, int, const void *, size_t, off_t)
REAL(ftruncate, int, int, off_t)
REAL(ftruncate64, int, int, off_t)
REAL(fsync, int, int)
REAL(fdatasync, int, int)
REAL(rename, int, const char *, const char *)
REAL(renameat, int, int, const char *, int, const char *)
REAL(renameat2, int, int, const char *, int, const char *, unsigned int)
REAL(unlink, int, const char *)
REAL(unlinkat, int, int, const char *, int)
REAL(mkdir, int, const char *, mode_t)
REAL(rmdir, int, const char *)
REAL(linkat, int, int, const char *, int, const char *, int)

static uint64_t next_random(void) {
  g_rand ^= g_rand << 13;
  g_rand ^= g_rand >> 7;
  g_rand ^= g_rand << 17;
  return g_rand;
}

// ---- paths --------------------------------------------------------------------

// Absolute form of a path given relative to dirfd (no symlink resolution needed:
// the watched folder is named absolutely and the programs use plain names).
static void absolute(int dirfd, const char *path, char *out) {
  if (path[0] == '/') {
    snprintf(out, PATH_MAX, "%s", path);
    return;
  }
  char base[PATH_MAX] = "";
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base))
      base[0] = 0;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    ssize_t n = readlink(link, base, sizeof base - 1);
    base[n > 0 ? n : 0] = 0;
  }
  snprintf(out, PATH_MAX, "%s/%s", base, path);
}

static int watched(const char *abs) {
  return g_dirLen > 0 && strncmp(abs, g_dir, g_dirLen) == 0 && (abs[g_dirLen] == '/' || abs[g_dirLen] == 0);
}

static int fd_path(int fd, char *out) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, PATH_MAX - 1);
  if (n <= 0)
    return 0;
  out[n] = 0;
  return watched(out);
}

static void parent_of(const char *abs, char *out) {
  snprintf(out, PATH_MAX, "%s", abs);
  char *slash = strrchr(out, '/');
  if (slash && slash != out)
    *slash = 0;
}

// ---- what the disk is known to hold ----------------------------------------------

typedef struct {
  dev_t dev;
  ino_t ino;
  unsigned char *data;
  off_t size;
} Synced;

static Synced *g_synced;
static size_t g_syncedCount, g_syncedCap;

static Synced *find_synced(dev_t dev, ino_t ino) {
  for (size_t i = 0; i < g_syncedCount; ++i)
    if (g_synced[i].dev == dev && g_synced[i].ino == ino)
      return &g_synced[i];
  return NULL;
}

// The entry of a file, made when missing; its old content is let go.
static Synced *synced_entry(const struct stat *st) {
  Synced *s = find_synced(st->st_dev, st->st_ino);
  if (!s) {
    if (g_syncedCount == g_syncedCap) {
      g_syncedCap = g_syncedCap ? g_syncedCap * 2 : 64;
      g_synced = realloc(g_synced, g_syncedCap * sizeof *g_synced);
    }
    s = &g_synced[g_syncedCount++];
    s->dev = st->st_dev, s->ino = st->st_ino, s->data = NULL;
  }
  free(s->data);
  s->data = NULL;
  return s;
}

static unsigned char *read_all(const char *path, off_t *size) {
  load_open();
  int fd = real_open(path, O_RDONLY);
  if (fd < 0)
    return NULL;
  struct stat st;
  fstat(fd, &st);
  unsigned char *data = malloc(st.st_size ? st.st_size : 1);
  off_t got = 0;
  while (got < st.st_size) {
    ssize_t n = pread(fd, data + got, st.st_size - got, got);
    if (n <= 0)
      break;
    got += n;
  }
  close(fd);
  *size = got;
  return data;
}

// Records the file's present content as synced (path or, when path is NULL, fd).
static void remember(const char *path, int fd) {
  char buf[PATH_MAX];
  if (!path) {
    snprintf(buf, sizeof buf, "/proc/self/fd/%d", fd);
    path = buf;
  }
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
    return;
  Synced *s = synced_entry(&st);
  s->data = read_all(path, &s->size);
  if (!s->data)
    s->size = 0;
}

// A file made in this run and never synced is known to hold nothing. Its inode
// number may be that of a file removed earlier (a previous journal): what that
// file held must not count for the new one.
static void remember_empty(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
    return;
  synced_entry(&st)->size = 0;
}

// Calls visit for every regular file below dir, at any depth.
static void walk_tree(const char *dir, void (*visit)(const char *path, const char *name)) {
  DIR *d = opendir(dir);
  if (!d)
    return;
  struct dirent *e;
  while ((e = readdir(d))) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
      continue;
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    struct stat st;
    if (lstat(path, &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode))
      walk_tree(path, visit);
    else if (S_ISREG(st.st_mode))
      visit(path, e->d_name);
  }
  closedir(d);
}

static void remember_file(const char *path, const char *name) {
  (void)name;
  remember(path, -1);
}

// ---- name changes not yet synced -------------------------------------------------

enum { OP_CREATE, OP_MKDIR, OP_UNLINK, OP_RENAME, OP_RMDIR };
typedef struct {
  int kind;
  int durable;
  char path[PATH_MAX];   // created, removed or renamed-to name
  char from[PATH_MAX];   // rename: the old name
  char grave[PATH_MAX];  // the removed or replaced file, kept under a hidden name
} Op;

static Op *g_ops;
static size_t g_opCount, g_opCap;
static long g_graves;

static Op *add_op(int kind) {
  if (g_opCount == g_opCap) {
    g_opCap = g_opCap ? g_opCap * 2 : 64;
    g_ops = realloc(g_ops, g_opCap * sizeof *g_ops);
  }
  Op *op = &g_ops[g_opCount++];
  memset(op, 0, sizeof *op);
  op->kind = kind;
  return op;
}

// Keeps the file at abs reachable under a hidden name, so a removal can be undone.
static void bury(const char *abs, char *grave) {
  char dir[PATH_MAX];
  parent_of(abs, dir);
  if (snprintf(grave, PATH_MAX, "%s/.powercut-grave-%d-%ld", dir, (int)getpid(), ++g_graves) >= PATH_MAX) {
    grave[0] = 0;
    return;
  }
  if (link(abs, grave) != 0)
    grave[0] = 0;
}

static void forget_grave(Op *op) {
  if (op->grave[0]) {
    load_unlink();
    real_unlink(op->grave);
    op->grave[0] = 0;
  }
}

// fsync of a folder: the name changes in it are on the disk.
static void folder_synced(const char *dir) {
  for (size_t i = 0; i < g_opCount; ++i) {
    char parent[PATH_MAX];
    parent_of(g_ops[i].path, parent);
    if (!g_ops[i].durable && strcmp(parent, dir) == 0) {
      g_ops[i].durable = 1;
      forget_grave(&g_ops[i]);
    }
  }
}

static void remove_tree(const char *path) {
  struct stat st;
  if (lstat(path, &st) != 0)
    return;
  if (S_ISDIR(st.st_mode)) {
    DIR *d = opendir(path);
    struct dirent *e;
    while (d && (e = readdir(d))) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
        continue;
      char child[PATH_MAX];
      snprintf(child, sizeof child, "%s/%s", path, e->d_name);
      remove_tree(child);
    }
    if (d)
      closedir(d);
    load_rmdir();
    real_rmdir(path);
  } else {
    load_unlink();
    real_unlink(path);
  }
}

static void undo(const Op *op) {
  load_rename();
  switch (op->kind) {
  case OP_CREATE:
    load_unlink();
    real_unlink(op->path);
    break;
  case OP_MKDIR:
    remove_tree(op->path);
    break;
  case OP_UNLINK:
    if (op->grave[0])
      real_rename(op->grave, op->path);
    break;
  case OP_RENAME:
    real_rename(op->path, op->from);
    if (op->grave[0])
      real_rename(op->grave, op->path);
    break;
  case OP_RMDIR:
    load_mkdir();
    real_mkdir(op->path, 0755);
    break;
  }
}

// ---- the cut ----------------------------------------------------------------------

static void mix_file(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
    return;
  Synced *s = find_synced(st.st_dev, st.st_ino);
  off_t curSize = 0;
  unsigned char *cur = read_all(path, &curSize);
  if (!cur)
    return;
  const unsigned char *old = s ? s->data : NULL;
  const off_t oldSize = s ? s->size : 0;
  if (old && oldSize == curSize && memcmp(old, cur, curSize) == 0) {
    free(cur);
    return; // nothing unsynced
  }
  const off_t size = (next_random() & 1) ? curSize : oldSize;
  unsigned char *out = calloc(size ? size : 1, 1);
  for (off_t at = 0; at < size; at += SECTOR) {
    const off_t n = size - at < SECTOR ? size - at : SECTOR;
    const int takeNew = next_random() & 1;
    for (off_t i = 0; i < n; ++i) {
      const off_t k = at + i;
      unsigned char v = 0; // a sector never written reads as zeros
      if (takeNew && k < curSize)
        v = cur[k];
      else if (!takeNew && k < oldSize)
        v = old[k];
      out[k] = v;
    }
  }
  load_open();
  int fd = real_open(path, O_WRONLY | O_TRUNC);
  if (fd >= 0) {
    off_t done = 0;
    load_pwrite();
    while (done < size) {
      ssize_t n = real_pwrite(fd, out + done, size - done, done);
      if (n <= 0)
        break;
      done += n;
    }
    close(fd);
  }
  free(out);
  free(cur);
}

static void mix_entry(const char *path, const char *name) {
  if (strncmp(name, ".powercut-grave-", 16) == 0) {
    load_unlink();
    real_unlink(path); // a removal that stays
  } else {
    mix_file(path);
  }
}

static void cut(void) {
  g_inShim = 1;
  size_t pending = 0;
  for (size_t i = 0; i < g_opCount; ++i)
    pending += !g_ops[i].durable;
  size_t keep = pending ? next_random() % (pending + 1) : 0;
  // Undo, newest first, the pending changes after the first `keep` of them.
  size_t seen = 0;
  size_t *order = malloc((g_opCount + 1) * sizeof *order);
  size_t undoCount = 0;
  for (size_t i = 0; i < g_opCount; ++i)
    if (!g_ops[i].durable && seen++ >= keep)
      order[undoCount++] = i;
  for (size_t j = undoCount; j-- > 0;)
    undo(&g_ops[order[j]]);
  walk_tree(g_dir, mix_entry);
  char line[128];
  int n = snprintf(line, sizeof line, "powercut: cut at call %ld, %zu of %zu name changes kept\n", g_events,
                   keep, pending);
  load_write();
  real_write(2, line, n);
  _exit(99);
}

// Counts a call on a watched path; cuts before it runs when its turn has come.
static void event(const char *what, const char *path) {
  ++g_events;
  if (getenv("CRASH_TRACE")) {
    char line[PATH_MAX + 64];
    int n = snprintf(line, sizeof line, "powercut: call %ld %s %s\n", g_events, what, path ? path : "");
    load_write();
    real_write(2, line, n < (int)sizeof line ? n : (int)sizeof line - 1);
  }
  if (g_cutAt > 0 && g_events >= g_cutAt)
    cut();
}

// ---- set-up -----------------------------------------------------------------------

__attribute__((constructor)) static void start(void) {
  const char *dir = getenv("CRASH_DIR");
  if (!dir || !*dir)
    return;
  if (!realpath(dir, g_dir))
    return;
  g_dirLen = strlen(g_dir);
  g_cutAt = getenv("CRASH_AT") ? atol(getenv("CRASH_AT")) : 0;
  if (getenv("CRASH_SEED"))
    g_rand ^= strtoull(getenv("CRASH_SEED"), NULL, 10) * 0x9E3779B97F4A7C15ULL;
  if (!g_rand)
    g_rand = 1;
  g_inShim = 1;
  walk_tree(g_dir, remember_file); // what earlier, finished processes left is on the disk
  g_inShim = 0;
}

__attribute__((destructor)) static void finish(void) {
  const char *file = getenv("CRASH_COUNT_FILE");
  if (!file || !g_dirLen)
    return;
  load_open();
  int fd = real_open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    char line[32];
    int n = snprintf(line, sizeof line, "%ld\n", g_events);
    load_write();
    real_write(fd, line, n);
    close(fd);
  }
}

// ---- interposed calls ---------------------------------------------------------------

static int active(void) { return g_dirLen > 0 && !g_inShim; }

// Before an open: is it a creation in the watched folder?
static int before_open(int dirfd, const char *path, int flags, char *abs) {
  if (!active() || !path)
    return 0;
  absolute(dirfd, path, abs);
  if (!watched(abs))
    return 0;
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    event("create", abs);
    return 2; // a file without a name, linked into place later
  }
  if ((flags & O_CREAT) && access(abs, F_OK) != 0) {
    event("create", abs);
    return 1;
  }
  if (flags & O_TRUNC)
    event("truncate", abs);
  return 0;
}

static void after_open(int created, int fd, const char *abs) {
  if (!created || fd < 0)
    return;
  if (created == 2) {
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    remember_empty(self);
    return;
  }
  snprintf(add_op(OP_CREATE)->path, PATH_MAX, "%s", abs);
  remember_empty(abs);
}

static int mode_flags(const char *mode) {
  int flags = 0;
  if (strchr(mode, 'w'))
    flags = O_CREAT | O_TRUNC;
  else if (strchr(mode, 'a'))
    flags = O_CREAT;
  return flags;
}

#define OPEN_BODY(callreal)                              \
  mode_t m = 0;                                          \
  if (flags & (O_CREAT | O_TMPFILE)) {                   \
    va_list ap;                                          \
    va_start(ap, flags);                                 \
    m = va_arg(ap, mode_t);                              \
    va_end(ap);                                          \
  }                                                      \
  char abs[PATH_MAX];                                    \
  const int created = before_open(DIRFD, path, flags, abs); \
  const int fd = callreal;                               \
  after_open(created, fd, abs);                          \
  return fd;

#define DIRFD AT_FDCWD
int open(const char *path, int flags, ...) { load_open(); OPEN_BODY(real_open(path, flags, m)) }
int open64(const char *path, int flags, ...) { load_open64(); OPEN_BODY(real_open64(path, flags, m)) }
#undef DIRFD
#define DIRFD dirfd
int openat(int dirfd, const char *path, int flags, ...) { load_openat(); OPEN_BODY(real_openat(dirfd, path, flags, m)) }
int openat64(int dirfd, const char *path, int flags, ...) { load_openat64(); OPEN_BODY(real_openat64(dirfd, path, flags, m)) }
#undef DIRFD

int creat(const char *path, mode_t m) {
  load_creat();
  char abs[PATH_MAX];
  const int created = before_open(AT_FDCWD, path, O_CREAT | O_TRUNC, abs);
  const int fd = real_creat(path, m);
  after_open(created, fd, abs);
  return fd;
}

static FILE *fopen_common(FILE *(*real)(const char *, const char *), const char *path, const char *mode) {
  char abs[PATH_MAX];
  const int created = before_open(AT_FDCWD, path, mode_flags(mode), abs);
  FILE *f = real(path, mode);
  after_open(created, f ? 0 : -1, abs);
  return f;
}
FILE *fopen(const char *path, const char *mode) { load_fopen(); return fopen_common(real_fopen, path, mode); }
FILE *fopen64(const char *path, const char *mode) { load_fopen64(); return fopen_common(real_fopen64, path, mode); }

static void on_fd_call(int fd, const char *what) {
  char path[PATH_MAX];
  if (active() && fd > 2 && fd_path(fd, path))
    event(what, path);
}

ssize_t write(int fd, const void *buf, size_t n) { load_write(); on_fd_call(fd, "write"); return real_write(fd, buf, n); }
ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) { load_pwrite(); on_fd_call(fd, "write"); return real_pwrite(fd, buf, n, at); }
ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) { load_pwrite64(); on_fd_call(fd, "write"); return real_pwrite64(fd, buf, n, at); }
int ftruncate(int fd, off_t size) { load_ftruncate(); on_fd_call(fd, "truncate"); return real_ftruncate(fd, size); }
int ftruncate64(int fd, off_t size) { load_ftruncate64(); on_fd_call(fd, "truncate"); return real_ftruncate64(fd, size); }

static int sync_common(int (*real)(int), int fd) {
  char path[PATH_MAX];
  if (!active() || !fd_path(fd, path))
    return real(fd);
  event("fsync", path);
  const int result = real(fd);
  if (result == 0) {
    g_inShim = 1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
      folder_synced(path);
    else
      remember(NULL, fd);
    g_inShim = 0;
  }
  return result;
}
int fsync(int fd) { load_fsync(); return sync_common(real_fsync, fd); }
int fdatasync(int fd) { load_fdatasync(); return sync_common(real_fdatasync, fd); }

static int rename_common(int fromfd, const char *from, int tofd, const char *to, unsigned flags, int plain) {
  char absFrom[PATH_MAX], absTo[PATH_MAX];
  int track = 0;
  if (active() && from && to) {
    absolute(fromfd, from, absFrom);
    absolute(tofd, to, absTo);
    track = watched(absFrom) || watched(absTo);
  }
  Op op;
  if (track) {
    event("rename", absTo);
    memset(&op, 0, sizeof op);
    op.kind = OP_RENAME;
    snprintf(op.path, PATH_MAX, "%s", absTo);
    snprintf(op.from, PATH_MAX, "%s", absFrom);
    struct stat st;
    if (lstat(absTo, &st) == 0 && S_ISREG(st.st_mode))
      bury(absTo, op.grave);
  }
  int result;
  if (plain) {
    load_rename();
    result = real_rename(from, to);
  } else if (flags) {
    load_renameat2();
    result = real_renameat2(fromfd, from, tofd, to, flags);
  } else {
    load_renameat();
    result = real_renameat(fromfd, from, tofd, to);
  }
  if (track) {
    if (result == 0)
      *add_op(OP_RENAME) = op;
    else
      forget_grave(&op);
  }
  return result;
}
int rename(const char *from, const char *to) { return rename_common(AT_FDCWD, from, AT_FDCWD, to, 0, 1); }
int renameat(int fd1, const char *from, int fd2, const char *to) { return rename_common(fd1, from, fd2, to, 0, 0); }
int renameat2(int fd1, const char *from, int fd2, const char *to, unsigned int flags) {
  return rename_common(fd1, from, fd2, to, flags, 0);
}

static int unlink_common(int dirfd, const char *path, int flags) {
  char abs[PATH_MAX];
  const int track = active() && path && (absolute(dirfd, path, abs), watched(abs));
  Op op;
  if (track) {
    event((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", abs);
    memset(&op, 0, sizeof op);
    op.kind = (flags & AT_REMOVEDIR) ? OP_RMDIR : OP_UNLINK;
    snprintf(op.path, PATH_MAX, "%s", abs);
    if (op.kind == OP_UNLINK)
      bury(abs, op.grave);
  }
  int result;
  if (dirfd == AT_FDCWD && flags == 0) {
    load_unlink();
    result = real_unlink(path);
  } else if (dirfd == AT_FDCWD && flags == AT_REMOVEDIR) {
    load_rmdir();
    result = real_rmdir(path);
  } else {
    load_unlinkat();
    result = real_unlinkat(dirfd, path, flags);
  }
  if (track) {
    if (result == 0)
      *add_op(op.kind) = op;
    else
      forget_grave(&op);
  }
  return result;
}
int unlink(const char *path) { return unlink_common(AT_FDCWD, path, 0); }
int unlinkat(int dirfd, const char *path, int flags) { return unlink_common(dirfd, path, flags); }
int rmdir(const char *path) { return unlink_common(AT_FDCWD, path, AT_REMOVEDIR); }
int remove(const char *path) {
  struct stat st;
  if (path && lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
    return rmdir(path);
  return unlink(path);
}

int mkdir(const char *path, mode_t m) {
  load_mkdir();
  char abs[PATH_MAX];
  const int track = active() && (absolute(AT_FDCWD, path, abs), watched(abs));
  if (track)
    event("mkdir", abs);
  const int result = real_mkdir(path, m);
  if (track && result == 0)
    snprintf(add_op(OP_MKDIR)->path, PATH_MAX, "%s", abs);
  return result;
}

// A file made without a name (O_TMPFILE) and then linked into place.
int linkat(int fd1, const char *from, int fd2, const char *to, int flags) {
  load_linkat();
  char abs[PATH_MAX];
  const int track = active() && (absolute(fd2, to, abs), watched(abs));
  if (track)
    event("link", abs);
  const int result = real_linkat(fd1, from, fd2, to, flags);
  if (track && result == 0)
    snprintf(add_op(OP_CREATE)->path, PATH_MAX, "%s", abs);
  return result;
}
