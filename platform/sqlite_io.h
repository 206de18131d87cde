#pragma once
// The stores' files in few system calls. SQLite reads and writes a value that spans many pages one
// page at a time, and a day's values hold a few hundred pages each: the calls cost more than the
// copying. The stores' files are opened through a layer over SQLite's own file system that
//  - while a ReadAheadScope is open on the thread, reads runs of pages in one call when the
//    pages asked for follow each other, and hands out the following pages from that;
//  - gathers the frames that a transaction appends to the write-ahead log into writes of up to
//    124 KB, each of which is in the file before SQLite syncs the log, tells other connections
//    of the commit, or lets go of its write lock.
//
// What the layer hands out is only ever what the file held during the scope: the scope must lie
// within one statement's read (one snapshot), where no page the reader sees changes.

namespace tamsindor::sqlite {

// The name to open a store's files with (sqlite3_open_v2's last argument); registered on the
// first call. Null when it cannot be registered: the files are then opened as SQLite's own.
const char* storeVfsName();

// While one is open on this thread, the store files read on it may read ahead. Whatever was read
// ahead is dropped when the outermost scope closes.
class ReadAheadScope {
 public:
  ReadAheadScope();
  ~ReadAheadScope();
  ReadAheadScope(const ReadAheadScope&) = delete;
  ReadAheadScope& operator=(const ReadAheadScope&) = delete;
};

}  // namespace tamsindor::sqlite
