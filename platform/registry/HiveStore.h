#pragma once
// A hive file shared by the processes of one root ($ZU_ROOT/registry/<name>.hive), with this process's copy of
// its content.
//
// Reading: the file's header (generation, sequence) and size are compared with the copy's; only a changed file
// is parsed again. Files are only ever replaced whole (rename), so a reader needs no lock.
// Writing: the hive's lock file (<name>.lock, flock) is taken for the whole change; the content is re-read when
// another process changed it, the change is made on this process's copy, and the copy replaces the file through the
// layer's file store (platform/base/FileStore.h: <name>.hive.tmp created new, renamed over the hive; RegFlushKey
// syncs). Any failure leaves the previous file and the previous copy in force. A hive file that cannot be parsed
// fails every call with ERROR_BADDB and is never overwritten.
#include <functional>
#include <mutex>
#include <string>

#include "platform/registry/Hive.h"

namespace zu::reg {

enum class HiveId { Machine, User };

class HiveStore {
 public:
  // The store of the hive below the current root (one per hive and root in the process).
  static HiveStore& For(HiveId id);

  // Runs `read` on the current content.
  DWORD Read(const std::function<DWORD(const Hive&)>& read);
  // Runs `change` on the current content under the hive's lock. When it returns ERROR_SUCCESS and sets
  // `changed`, the content is written; otherwise nothing is written, and a change that failed is undone (the
  // content is read again from the file). `change` sets `changed` as soon as it changes anything, also when it
  // then fails.
  DWORD Write(const std::function<DWORD(Hive&, bool& changed)>& change);
  // Makes the hive file and its folder durable (RegFlushKey).
  DWORD Flush();

  const std::string& FilePath() const { return m_file; }

  HiveStore(const std::string& folder, const std::string& name);
  HiveStore(const HiveStore&) = delete;
  HiveStore& operator=(const HiveStore&) = delete;

 private:
  DWORD Refresh();
  DWORD Store(const Hive& hive, size_t& size);

  std::string m_file;
  std::string m_lock;
  std::mutex m_mutex;
  Hive m_hive;
  size_t m_fileSize = 0;
  bool m_valid = false;
};

}  // namespace zu::reg
