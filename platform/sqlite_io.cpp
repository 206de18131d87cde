#include "platform/sqlite_io.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace tamsindor::sqlite {

namespace {

// A run of pages read in one call: 32 pages of 4 KB. The layer reads no further than a run
// ahead of the page asked for.
constexpr int kRunBytes = 128 * 1024;
// A read continues the last one when it starts at most this far past its end: a page in the
// write-ahead log follows the one before behind a frame header of 24 bytes.
constexpr sqlite3_int64 kMostGap = 64;
// Frames of the log gathered into one write: a day's value is a few hundred frames, each of
// which SQLite writes as two calls (its header and its page). SQLite's own files write less than
// 128 KB in one call and take the rest for a full disk.
constexpr int kGatherBytes = 124 * 1024;
// A frame's header in the log, and where it keeps the database's size after a commit (zero in
// the frames before the last of a transaction).
constexpr int kFrameHeaderBytes = 24;

struct File;

// The scopes open on this thread, and the files that read ahead meanwhile.
struct Window {
  int depth = 0;
  std::vector<File*> filled;
};
thread_local Window window;

// The writes to one log gathered on this thread (see gatherWrite()). The buffer is the thread's:
// a connection writes only while it holds the log's write lock, and what it gathered is written
// before it lets go of the lock (fileShmLock()), on the same thread; the buffer goes then too.
struct Gathered {
  char* bytes = nullptr;  // kGatherBytes, made at the first gathered write
  File* owner = nullptr;  // whose writes it holds, if any
  sqlite3_int64 start = 0;
  int size = 0;
  ~Gathered() { std::free(bytes); }
};
thread_local Gathered gathered;

struct File {
  sqlite3_file base;  // first: SQLite sees this
  sqlite3_file* real = nullptr;
  bool readsAhead = false;  // a database or its write-ahead log
  char* run = nullptr;      // kRunBytes, made at the first run
  sqlite3_int64 runStart = 0;
  int runSize = 0;  // 0: nothing held
  sqlite3_int64 lastEnd = -1;
  bool listed = false;
  // A write-ahead log, whose writes are gathered into fewer calls.
  bool gathers = false;
  bool commitFrame = false;  // the frame header just gathered is a commit's
  int failed = SQLITE_OK;    // a gathered write that failed, told at the file's next call

  void drop() {
    runSize = 0;
    lastEnd = -1;
  }
};

File* asFile(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
sqlite3_file* realOf(sqlite3_file* file) { return asFile(file)->real; }

void unlist(File* file) {
  if (!file->listed) return;
  auto& filled = window.filled;
  filled.erase(std::remove(filled.begin(), filled.end(), file), filled.end());
  file->listed = false;
}

// A read SQLite makes of a whole page: a size that is a power of two from 512 bytes. Reads of
// headers and of the log's frames with their headers are of other sizes and are never served
// from a run (some are made before the reader has its snapshot).
bool wholePage(int amount) { return amount >= 512 && amount <= 65536 && std::has_single_bit(static_cast<unsigned>(amount)); }

int readAhead(File* f, void* out, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = f->real;
  if (f->runSize > 0 && offset >= f->runStart && offset + amount <= f->runStart + f->runSize) {
    std::memcpy(out, f->run + (offset - f->runStart), static_cast<size_t>(amount));
    f->lastEnd = offset + amount;
    return SQLITE_OK;
  }
  const bool follows = f->lastEnd >= 0 && offset >= f->lastEnd && offset - f->lastEnd <= kMostGap;
  f->lastEnd = offset + amount;
  if (!follows) return real->pMethods->xRead(real, out, amount, offset);

  if (f->run == nullptr) {
    f->run = static_cast<char*>(std::malloc(kRunBytes));
    if (f->run == nullptr) return real->pMethods->xRead(real, out, amount, offset);
  }
  f->runSize = 0;
  int size = kRunBytes;  // more than any page
  int rc = real->pMethods->xRead(real, f->run, size, offset);
  if (rc == SQLITE_IOERR_SHORT_READ) {
    // Near the end of the file: a run up to its end, when the page lies within it.
    sqlite3_int64 fileSize = 0;
    if (real->pMethods->xFileSize(real, &fileSize) != SQLITE_OK || fileSize - offset < amount) {
      return real->pMethods->xRead(real, out, amount, offset);
    }
    size = static_cast<int>(std::min<sqlite3_int64>(size, fileSize - offset));
    rc = real->pMethods->xRead(real, f->run, size, offset);
  }
  if (rc != SQLITE_OK) return real->pMethods->xRead(real, out, amount, offset);
  f->runStart = offset;
  f->runSize = size;
  if (!f->listed) {
    window.filled.push_back(f);
    f->listed = true;
  }
  std::memcpy(out, f->run, static_cast<size_t>(amount));
  return SQLITE_OK;
}

// Writes what the thread gathered, for the file that owns it. A failure is told by the file's
// next call (this one may be reached from a call that cannot tell it).
void writeGathered() {
  File* f = gathered.owner;
  if (f == nullptr) return;
  gathered.owner = nullptr;
  const int rc = f->real->pMethods->xWrite(f->real, gathered.bytes, gathered.size, gathered.start);
  gathered.size = 0;
  if (rc != SQLITE_OK && f->failed == SQLITE_OK) f->failed = rc;
}

int takeFailure(File* f) {
  const int rc = f->failed;
  f->failed = SQLITE_OK;
  return rc;
}

// The log is written front to back, a frame header and its page at a time. Writes that follow
// each other are gathered and written in one call when they stop following, when the buffer is
// full, when anything else is asked of the file, and at once after the page of a commit's frame:
// a commit is in the file before SQLite goes on to sync it or to tell other connections of it.
int gatherWrite(File* f, const void* data, int amount, sqlite3_int64 offset) {
  if (gathered.owner != nullptr &&
      (gathered.owner != f || offset != gathered.start + gathered.size || gathered.size + amount > kGatherBytes)) {
    writeGathered();
  }
  if (const int rc = takeFailure(f); rc != SQLITE_OK) return rc;
  if (amount > kGatherBytes) return f->real->pMethods->xWrite(f->real, data, amount, offset);
  if (gathered.bytes == nullptr) {
    gathered.bytes = static_cast<char*>(std::malloc(kGatherBytes));
    if (gathered.bytes == nullptr) return f->real->pMethods->xWrite(f->real, data, amount, offset);
  }
  if (gathered.owner == nullptr) {
    gathered.owner = f;
    gathered.start = offset;
  }
  std::memcpy(gathered.bytes + gathered.size, data, static_cast<size_t>(amount));
  gathered.size += amount;
  const bool endsCommit = f->commitFrame;
  f->commitFrame = false;
  if (amount == kFrameHeaderBytes) {
    const auto* b = static_cast<const unsigned char*>(data);
    f->commitFrame = (b[4] | b[5] | b[6] | b[7]) != 0;
  }
  if (endsCommit) {
    writeGathered();
    return takeFailure(f);
  }
  return SQLITE_OK;
}

// Whatever the file gathered goes out before anything else is asked of it.
int settle(sqlite3_file* file) {
  File* f = asFile(file);
  if (!f->gathers) return SQLITE_OK;
  if (gathered.owner == f) writeGathered();
  return takeFailure(f);
}

int fileClose(sqlite3_file* file) {
  File* f = asFile(file);
  unlist(f);
  const int settled = settle(file);
  const int rc = f->real->pMethods != nullptr ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  std::free(f->run);
  f->run = nullptr;
  f->runSize = 0;
  return settled != SQLITE_OK ? settled : rc;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  File* f = asFile(file);
  if (const int rc = settle(file); rc != SQLITE_OK) return rc;
  if (f->readsAhead && window.depth > 0 && wholePage(amount)) return readAhead(f, out, amount, offset);
  return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  File* f = asFile(file);
  f->drop();
  if (f->gathers) return gatherWrite(f, data, amount, offset);
  return f->real->pMethods->xWrite(f->real, data, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
  asFile(file)->drop();
  if (const int rc = settle(file); rc != SQLITE_OK) return rc;
  return realOf(file)->pMethods->xTruncate(realOf(file), size);
}

int fileSync(sqlite3_file* file, int flags) {
  if (const int rc = settle(file); rc != SQLITE_OK) return rc;
  return realOf(file)->pMethods->xSync(realOf(file), flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
  if (const int rc = settle(file); rc != SQLITE_OK) return rc;
  return realOf(file)->pMethods->xFileSize(realOf(file), size);
}
int fileLock(sqlite3_file* file, int level) {
  if (const int rc = settle(file); rc != SQLITE_OK) return rc;
  return realOf(file)->pMethods->xLock(realOf(file), level);
}
int fileUnlock(sqlite3_file* file, int level) {
  if (const int rc = settle(file); rc != SQLITE_OK) return rc;
  return realOf(file)->pMethods->xUnlock(realOf(file), level);
}
int fileCheckReservedLock(sqlite3_file* file, int* out) {
  return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}
int fileControl(sqlite3_file* file, int op, void* arg) {
  if (const int rc = settle(file); rc != SQLITE_OK) return rc;
  return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}
int fileSectorSize(sqlite3_file* file) { return realOf(file)->pMethods->xSectorSize(realOf(file)); }
int fileDeviceCharacteristics(sqlite3_file* file) {
  return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}
int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
}
// The log's shared memory tells other connections (of this process or another) which frames the
// log holds, and its locks say who may write them: no gathered write may wait past either.
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
  writeGathered();
  if ((flags & SQLITE_SHM_UNLOCK) != 0 && gathered.bytes != nullptr) {
    std::free(gathered.bytes);
    gathered.bytes = nullptr;
  }
  return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* file) {
  writeGathered();
  realOf(file)->pMethods->xShmBarrier(realOf(file));
}
int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
  return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, out);
}
int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return realOf(file)->pMethods->xUnfetch(realOf(file), offset, page);
}

constexpr sqlite3_io_methods methodsOfVersion(int version) {
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = fileClose;
  m.xRead = fileRead;
  m.xWrite = fileWrite;
  m.xTruncate = fileTruncate;
  m.xSync = fileSync;
  m.xFileSize = fileSize;
  m.xLock = fileLock;
  m.xUnlock = fileUnlock;
  m.xCheckReservedLock = fileCheckReservedLock;
  m.xFileControl = fileControl;
  m.xSectorSize = fileSectorSize;
  m.xDeviceCharacteristics = fileDeviceCharacteristics;
  if (version >= 2) {
    m.xShmMap = fileShmMap;
    m.xShmLock = fileShmLock;
    m.xShmBarrier = fileShmBarrier;
    m.xShmUnmap = fileShmUnmap;
  }
  if (version >= 3) {
    m.xFetch = fileFetch;
    m.xUnfetch = fileUnfetch;
  }
  return m;
}

// One table for each version the underlying files may have: SQLite asks for the log's shared
// memory, or for mapped pages, only of files whose version offers them.
constexpr sqlite3_io_methods kMethods[3] = {methodsOfVersion(1), methodsOfVersion(2), methodsOfVersion(3)};

sqlite3_vfs* underlying = nullptr;
sqlite3_vfs layer;

// The real file lies behind the layer's, aligned for any of its members.
constexpr int realOffset() { return static_cast<int>((sizeof(File) + 15) / 16 * 16); }

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  File* f = new (file) File();
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
  f->real->pMethods = nullptr;
  f->readsAhead = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0;
  f->gathers = (flags & SQLITE_OPEN_WAL) != 0;
  const int rc = underlying->xOpen(underlying, name, f->real, flags, outFlags);
  const sqlite3_io_methods* real = f->real->pMethods;
  if (real == nullptr) {
    f->base.pMethods = nullptr;
    return rc;
  }
  f->base.pMethods = &kMethods[std::clamp(real->iVersion, 1, 3) - 1];
  return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return underlying->xDelete(underlying, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return underlying->xAccess(underlying, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return underlying->xFullPathname(underlying, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return underlying->xDlOpen(underlying, name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { underlying->xDlError(underlying, size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return underlying->xDlSym(underlying, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { underlying->xDlClose(underlying, handle); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return underlying->xRandomness(underlying, size, out); }
int vfsSleep(sqlite3_vfs*, int microseconds) { return underlying->xSleep(underlying, microseconds); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return underlying->xCurrentTime(underlying, out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) { return underlying->xGetLastError(underlying, size, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return underlying->xCurrentTimeInt64(underlying, out); }

const char* registerLayer() {
  if (sqlite3_initialize() != SQLITE_OK) return nullptr;
  underlying = sqlite3_vfs_find(nullptr);
  // The forwarding below needs the calls of version 2 (the current time in whole milliseconds).
  if (underlying == nullptr || underlying->iVersion < 2) return nullptr;
  layer = sqlite3_vfs{};
  layer.iVersion = 2;
  layer.szOsFile = realOffset() + underlying->szOsFile;
  layer.mxPathname = underlying->mxPathname;
  layer.zName = "tamsindor-stores";
  layer.xOpen = vfsOpen;
  layer.xDelete = vfsDelete;
  layer.xAccess = vfsAccess;
  layer.xFullPathname = vfsFullPathname;
  layer.xDlOpen = vfsDlOpen;
  layer.xDlError = vfsDlError;
  layer.xDlSym = vfsDlSym;
  layer.xDlClose = vfsDlClose;
  layer.xRandomness = vfsRandomness;
  layer.xSleep = vfsSleep;
  layer.xCurrentTime = vfsCurrentTime;
  layer.xGetLastError = vfsGetLastError;
  layer.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  if (sqlite3_vfs_register(&layer, 0) != SQLITE_OK) return nullptr;
  return layer.zName;
}

}  // namespace

const char* storeVfsName() {
  static const char* const name = registerLayer();
  return name;
}

ReadAheadScope::ReadAheadScope() { ++window.depth; }

ReadAheadScope::~ReadAheadScope() {
  if (--window.depth > 0) return;
  // The runs' buffers go with what they held: a thread reads a large value now and then, and the
  // store keeps a connection per thread all day.
  for (File* f : window.filled) {
    f->drop();
    std::free(f->run);
    f->run = nullptr;
    f->listed = false;
  }
  window.filled.clear();
}

}  // namespace tamsindor::sqlite
