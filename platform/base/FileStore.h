#pragma once
// The one way the layer's stores (registry hives, the spooler's records, the service table, INI files) keep a
// file: readers read it whole without a lock, because a writer never changes a file in place. A writer takes the
// store's lock, writes the new content whole to a temporary file beside the old one and renames it over.
//
// Temporary files are always created new (O_CREAT | O_EXCL): a link planted at the temporary name is removed,
// never followed, so a write cannot be redirected out of the store's folder.
//
// Durability is what Windows gives its registry and profile files: a crash may lose the last writes, but the
// file is the old content or the new one, whole. This rests on the file system replacing a file by rename only
// after the new data are on disk (ext4's default, auto_da_alloc; xfs and btrfs do the same for a rename over a
// file). Where a caller asks for it (RegFlushKey), the file and its folder are synced.
//
// Every function returns 0 or the errno of the step that failed; each family turns it into its Win32 error.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/Export.h"

namespace zu::store {

// Makes the folder and the folders above it (0777 less the umask).
int MakeFolders(const std::string& folder);

// Holds a lock file for the life of the object (flock; the file is made when missing). Each lock has an open
// file description of its own, so two threads of one process exclude each other too.
class Lock {
 public:
  Lock(const std::string& path, bool exclusive);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  int Error() const { return m_error; }

 private:
  int m_fd = -1;
  int m_error = 0;
};

// Reads the file whole into `out`; EFBIG (out untouched) when it holds more than `cap` bytes.
int ReadFile(const std::string& path, std::string& out, size_t cap);

struct WriteOptions {
  // The caller holds the store's lock, so the temporary name "<file>.tmp" is its alone; without the lock a
  // name of this writer's own is used.
  bool locked = true;
  // Syncs the new file and its folder before returning.
  bool sync = false;
  // The new file keeps the permissions of the one it replaces; a new file gets 0666 less the umask.
  bool keepMode = true;
};

// Replaces the file with `bytes` (temporary file, complete write, rename). On failure the old file is as it
// was and no temporary file is left.
int ReplaceFile(const std::string& path, std::string_view bytes, const WriteOptions& options = {});

// A file that one program writes for its user (a tool's output, a stand-in's fixture) and nobody else writes
// at once: ReplaceFile without the store's lock (a temporary name of the writer's own), the new file with the
// usual permissions (0666 less the umask), synced first when asked. Nothing partial is left on failure.
ZU_API int WriteFileWhole(const std::string& path, std::string_view bytes, bool sync = false);

// Syncs the file (when it exists) and its folder.
int SyncFile(const std::string& path);

// Test seam: called after the temporary file is complete and before it is renamed over the file.
ZU_API void SetBeforeRenameHook(void (*hook)());

}  // namespace zu::store
