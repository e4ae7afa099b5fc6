// platform/files.h: the persistent data folder and whole-file operations on plain paths:
// existence, listing by pattern with creation times, reading text or bytes with a size cap,
// atomic replacement (synchronous, or on a worker thread awaited from the frame loop), delete.
// DataFolder, CacheFolder, their overrides and WriteFileAsync: main thread only. The other
// functions touch no shared state and may be called from any thread (the file worker calls
// WriteFileAtomic's core); they log through platform/log.h.
// Backends: [x] POSIX (Linux: statx birth time)  [ ] others (none yet)
//
// Errors come back as return values, each with one log line (a missing file when reading is
// not an error and is not logged). Paths are plain UTF-8 std::strings; a folder is given
// without a trailing '/'.
//
// Every write is atomic: the bytes go to a temporary file in the target's folder (named by
// TemporaryNameTemplate: "." + at most the first kTemporaryNameStemBytes bytes of the target's
// name + ".tmp-XXXXXX", so no listing pattern without a leading dot matches it, and a target
// whose name is as long as a name can be still gets a temporary name that fits), which is
// flushed to the disk and then renamed over the target. A failed write leaves the previous file
// byte for byte as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tasks.h"

namespace plimsy::platform {

// ---- The data folder -----------------------------------------------------------------------

// The application's persistent, private, writable folder, without a trailing '/'. The first
// of these that is set wins:
//   1. SetDataFolderOverride(path) (main() passes --data-dir here);
//   2. SetProductDataFolder(path) (main() passes the product setting "dataFolder" here);
//   3. $XDG_DATA_HOME/Plimsy when $XDG_DATA_HOME is an absolute path;
//   4. $HOME/.local/share/Plimsy (the home folder from the password database without $HOME).
// The folder (and any missing parent) is created with mode 0700 the first time a given path is
// returned; when that fails a warning is logged once and the path is returned anyway, so that
// later writes fail and report false. Relative paths are made absolute when they are set.
std::string DataFolder();
// Empty restores the rule above.
void SetDataFolderOverride(std::string path);
// The folder the product is built to use; empty (the default) leaves it to the rules below it.
void SetProductDataFolder(std::string path);

// The application's cache folder, for what was fetched and can be fetched again (the remote
// configuration's last answer, the promotion picture), so that nothing downloaded ever lies
// among the drawings of the data folder. The first of these that is set wins:
//   1. SetCacheFolderOverride(path) (tests);
//   2. $XDG_CACHE_HOME/Plimsy when $XDG_CACHE_HOME is an absolute path;
//   3. $HOME/.cache/Plimsy (the home folder from the password database without $HOME).
// Created (mode 0700) and reported like the data folder.
std::string CacheFolder();
// Empty restores the rule above.
void SetCacheFolderOverride(std::string path);

// Whether `path` names an existing file that lies inside `folder` once both are resolved
// (symbolic links followed, "." and ".." taken out): a path that climbs out with "..", or a
// link that points outside, does not. On true, *resolved (when given) is the file's resolved
// path, which is the one to open.
bool IsFileInsideFolder(const std::string& path, const std::string& folder,
                        std::string* resolved = nullptr);

// folder + "/" + name (no doubled '/'); name alone when folder is empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// ---- Queries --------------------------------------------------------------------------------

// True when a regular file (or a link to one) exists at path; false for folders and the rest.
bool Exists(const std::string& path);

struct FileInfo {
  std::string path;  // folder joined with name
  std::string name;  // the entry's own name
  // When the file was created: the birth time where the file system records it (statx on
  // Linux), else the time of its last modification. A file replaced by an atomic write is a
  // new file, so this is the time of its latest write by this application.
  std::chrono::system_clock::time_point creationTime;
  uint64_t size = 0;
};

// The regular files (links to regular files included) directly in `folder` whose names match
// the glob `pattern` ("*.png"; '*', '?' and [...] as in the shell; a leading '.' must be
// matched explicitly). Sorted newest creationTime first; equal times by name, ascending.
// A missing or unreadable folder gives an empty list (unreadable: one warning).
std::vector<FileInfo> ListFiles(const std::string& folder, std::string_view pattern);

// ---- Reading --------------------------------------------------------------------------------

// Largest file ReadText reads unless told otherwise.
inline constexpr uint64_t kDefaultMaxReadBytes = 64ull << 20;

enum class ReadStatus {
  Ok,
  NotFound,        // nothing at the path (not logged)
  NotRegularFile,  // a folder, device, pipe, socket...: refused without reading
  TooLarge,        // larger than the cap: refused without reading it all
  Failed,          // any other error (permissions, I/O)
};

template <class Data>
struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  Data data;  // the whole file when status is Ok, else empty
  bool Ok() const { return status == ReadStatus::Ok; }
  explicit operator bool() const { return Ok(); }
};
using TextReadResult = ReadResult<std::string>;
using BytesReadResult = ReadResult<std::vector<uint8_t>>;

// The whole file as text (bytes unchanged, except that a leading UTF-8 byte-order mark is
// dropped). Files larger than maxBytes are refused.
TextReadResult ReadText(const std::string& path, uint64_t maxBytes = kDefaultMaxReadBytes);
// The whole file's bytes. Files larger than maxBytes are refused.
BytesReadResult ReadBytes(const std::string& path, uint64_t maxBytes);

// ---- Writing and deleting -------------------------------------------------------------------

// Replaces (or creates) the file at path with bytes, atomically (see the top of this header).
// The parent folder must exist. A new file gets mode 0644; a replaced one keeps its mode.
// False, with one warning logged, when anything fails; the old file is then untouched.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// The same without the log line: false with `error` saying why (for a caller that logs itself,
// once, or that runs off the main thread, where the log's sink does not live).
bool TryWriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error);

// Several files replaced as one save (a drawing and its thumbnail): every file's temporary is
// written and flushed first; only when all of them are ready are they renamed over their
// targets, in the order given, back to back, so a kill can land between two renames only for
// the time of a rename. When any temporary cannot be made nothing is replaced. False (one
// warning) when any file is not in place; the files renamed before a failed rename stay.
// Test hook: when the environment variable PLIMSY_TEST_PAUSE_BETWEEN_RENAMES holds a number of
// seconds, the write sleeps that long after its first rename, so that an end-to-end test can
// kill the program exactly there.
struct FileWrite {
  std::string path;
  std::string bytes;
};
bool WriteFilesAtomic(const std::vector<FileWrite>& files);
// WriteFilesAtomic on the file worker thread, in order with WriteFileAsync's writes; resumes
// as WriteFileAsync does.
Task<bool> WriteFilesAtomicAsync(std::vector<FileWrite> files);

// The mkstemp template of a temporary file for a target named `name` (its folder's name not
// included): "." + the first bytes of the name, never more than kTemporaryNameStemBytes and
// never cutting a UTF-8 character, + `mark` + "XXXXXX". Short whatever the target's name, so
// that a file whose name is as long as the file system allows (255 bytes) can still be written.
// A writer whose leftovers are tidied by name (the exports) passes a mark of its own.
inline constexpr size_t kTemporaryNameStemBytes = 24;
std::string TemporaryNameTemplate(std::string_view name, std::string_view mark = ".tmp-");

// WriteFileAtomic on the file worker thread; the task resumes on the main thread in step 4 of
// the first frame after the write finished (platform/engine.h), with its result. Writes run one
// at a time in the order they were started, so the last write started to a path wins.
// Destroying the task does not stop a write that was started: it still completes. The file
// worker (a pool of platform/worker_lanes.h of its own, so no other work delays a save) finishes
// every queued write before the process exits.
// Awaiting it with no engine running throws std::logic_error, like every frame wait.
Task<bool> WriteFileAsync(std::string path, std::string bytes);
Task<bool> WriteFileAsync(std::string path, std::vector<uint8_t> bytes);

// What is at a path that is not a regular file, for messages: "it is a folder", "it is a named
// pipe (FIFO)", "it is a device", "it is a socket", "there is no such file" (links followed);
// empty for a regular file. The first form takes a mode from stat.
std::string DescribeNonRegularFile(unsigned mode);
std::string WhyNotARegularFile(const std::string& path);

// Removes the file at path. True when no file is there afterwards (also when there was none);
// false, with a warning, when it could not be removed (a folder is never removed).
bool DeleteFile(const std::string& path);

// Removes the temporary files that interrupted atomic writes left directly in `folder` (a
// kill or a full disk between creating and renaming them): regular files of this user named
// exactly as TemporaryNameTemplate names them with `mark` ("." + name or its first bytes +
// mark + six letters) last modified before `writtenBefore`, so that a write another process is
// doing right now is left alone. Returns how many were removed; one information line names the
// count and `what` they were when there were any.
size_t RemoveLeftOverTemporaryFiles(const std::string& folder,
                                    std::chrono::system_clock::time_point writtenBefore,
                                    std::string_view mark = ".tmp-",
                                    std::string_view what = "left-over temporary files");

}  // namespace plimsy::platform
