// Jobs and documents: StartDocPrinterW … EndDocPrinter, EnumJobsW, GetJobW, SetJobW, and the print side of the
// stand-in (SpoolAdmin.h).
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/Utf.h"
#include "platform/base/WideCType.h"
#include "platform/kernel/Time.h"
#include "platform/spooler/DevMode.h"
#include "platform/spooler/Marshal.h"
#include "platform/spooler/Notify.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

// Carries print jobs through their life: StartDoc makes a record and an empty data file,
// WritePrinter appends, EndDocPrinter clears SPOOLING, TakeNextJob marks the job PRINTING and
// FinishJob lets it go. The job's state lives in records on disk and is changed under the
// exclusive spool lock, while a handle remembers just the job it is writing. The two bits here
// mean that a writer or a printer still holds the job; Remove then merely marks it, and whoever
// clears the last of them must complete the removal. Changes are gathered in a mask and announced
// after the lock is released.
constexpr DWORD kBusy = JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING;

// Goes by the effective user; USER from the environment and then a fixed name step in when the
// password database has no entry.
std::u16string UserName() {
  if (const passwd* pw = getpwuid(geteuid())) return ToUtf16(pw->pw_name);
  const char* user = std::getenv("USER");
  return ToUtf16(user ? user : "user");
}

std::u16string MachineName() {
  // One byte is held back because gethostname need not terminate a name it had to cut. A host
  // called desk yields \\DESK.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
  return u"\\\\" + ToUpperInvariant(ToUtf16(host));
}

// A missing file counts as empty, and a size beyond 32 bits is reported as 0xFFFFFFFF instead of
// wrapping to a small number.
DWORD SpoolSize(const JobRecord& j) {
  struct stat st {};
  if (stat(SpoolFilePath(j.printer, j.id).c_str(), &st) != 0) return 0;
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<DWORD>(st.st_size);
}

// A job leaves the queue, or is marked to leave once its writer or printer lets go of it.
DWORD Remove(JobRecord& j, DWORD& change) {
  // Reported even when the job is merely marked, and again when it is finally removed.
  change |= PRINTER_CHANGE_DELETE_JOB;
  // EndDocPrinter and Finish clear their own bit and call Remove again, which is when a marked job
  // loses its files.
  if (j.status & kBusy) {
    j.status |= JOB_STATUS_DELETING;
    return SaveJob(j);
  }
  return DeleteJobFiles(j.printer, j.id);
}

// The job has left the printer.
DWORD Finish(JobRecord& j, const PrinterRecord& p, DWORD pagesPrinted, DWORD& change) {
  // Must come before Remove, which would otherwise still see the job as busy and leave it in the
  // queue for good.
  j.status &= ~JOB_STATUS_PRINTING;
  j.pagesPrinted = pagesPrinted;
  // A printed job stays in the queue if its printer keeps printed jobs and nobody has asked for
  // its deletion.
  if ((j.status & JOB_STATUS_DELETING) || !(p.attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS))
    return Remove(j, change);
  j.status |= JOB_STATUS_PRINTED;
  change |= PRINTER_CHANGE_SET_JOB;
  return SaveJob(j);
}

// Puts the job at a 1-based place and renumbers the queue from 1. With A, B, C, moving C to 1
// gives C, A, B with orders 1, 2, 3. Position 0 must not reach this, as position - 1 would wrap;
// ApplyInfo filters it out.
DWORD Move(const JobRecord& job, DWORD position) {
  std::vector<JobRecord> queue;
  if (DWORD e = LoadJobs(job.printer, queue)) return e;
  std::vector<JobRecord> order;
  for (const auto& j : queue)
    if (j.id != job.id) order.push_back(j);
  // A position past the end means last.
  size_t at = std::min<size_t>(position - 1, order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), job);
  for (size_t i = 0; i < order.size(); ++i) {
    // Records that already have the right number are not rewritten; the moved job is, since it
    // carries the caller's edits.
    if (order[i].order == i + 1 && order[i].id != job.id) continue;
    order[i].order = i + 1;
    if (DWORD e = SaveJob(order[i])) return e;
  }
  return ERROR_SUCCESS;
}

// Takes over what a caller may edit. The structure's other fields, such as Status and
// PagesPrinted, are ignored; the state is changed through Control.
DWORD ApplyInfo(JobRecord& j, DWORD level, const BYTE* pJob) {
  if (level == 0) return ERROR_SUCCESS;
  if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
  if (!pJob) return ERROR_INVALID_PARAMETER;
  LPWSTR document = nullptr, status = nullptr, notify = nullptr;
  DWORD priority = 0, position = 0;
  if (level == 1) {
    JOB_INFO_1W info;
    std::memcpy(&info, pJob, sizeof info);
    document = info.pDocument;
    status = info.pStatus;
    priority = info.Priority;
    position = info.Position;
  } else {
    JOB_INFO_2W info;
    std::memcpy(&info, pJob, sizeof info);
    document = info.pDocument;
    status = info.pStatus;
    notify = info.pNotifyName;
    priority = info.Priority;
    position = info.Position;
  }
  // Checked before the first assignment. Zero keeps the old priority, 1 to 99 replace it and 100
  // is refused.
  if (priority != 0 && priority > 99) return ERROR_INVALID_PRIORITY;
  if (document) j.document = document;
  if (notify) j.notifyName = notify;
  // Unlike the document and notify names, where null keeps the old value, a null status clears the
  // text.
  j.statusText = status ? status : u"";
  if (priority) j.priority = priority;
  if (position != JOB_POSITION_UNSPECIFIED) {
    if (DWORD e = SaveJob(j)) return e;
    if (DWORD e = Move(j, position)) return e;
    JobRecord moved;
    // Move numbers its own copies, so j still holds the old order; without this the SaveJob in
    // Control would write it back and undo the move.
    if (LoadJob(j.printer, j.id, moved) == ERROR_SUCCESS) j.order = moved.order;
  }
  return ERROR_SUCCESS;
}

// Applies one command and saves j, which also stores the edits ApplyInfo made to it. The removing
// and finishing commands return early because Remove and Finish save or delete on their own.
DWORD Control(JobRecord& j, const PrinterRecord& p, DWORD command, DWORD& change) {
  change |= PRINTER_CHANGE_SET_JOB;
  switch (command) {
    // No command: the break leads to the save, which a plain edit of the job needs.
    case 0: break;
    case JOB_CONTROL_PAUSE: j.status |= JOB_STATUS_PAUSED; break;
    case JOB_CONTROL_RESUME: j.status &= ~JOB_STATUS_PAUSED; break;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE: return Remove(j, change);
    case JOB_CONTROL_RESTART:
      // PRINTED would make TakeNextJob pass the job over, so clearing it lets a kept job print
      // again. A job marked for deletion is left as it is.
      if (!(j.status & JOB_STATUS_DELETING)) j.status = (j.status & ~(JOB_STATUS_PRINTING | JOB_STATUS_PRINTED)) |
                                                        JOB_STATUS_RESTART;
      break;
    case JOB_CONTROL_RETAIN: j.status |= JOB_STATUS_RETAINED; break;
    case JOB_CONTROL_RELEASE: j.status &= ~JOB_STATUS_RETAINED; break;
    // The port monitor's word that the job has left the machine.
    case JOB_CONTROL_SENT_TO_PRINTER:
    // No page count comes with the command, so the pages counted by StartPagePrinter are taken as
    // printed.
    case JOB_CONTROL_LAST_PAGE_EJECTED: return Finish(j, p, j.totalPages, change);
    default: return ERROR_INVALID_PARAMETER;
  }
  return SaveJob(j);
}

// A job together with what its record does not hold: its 1-based place in the queue and the size
// of its data file. The pointer is borrowed, so the vector of jobs must outlive the packing and
// must not grow meanwhile.
struct JobView {
  const JobRecord* job;
  DWORD position;
  DWORD size;
};

// The two levels are filled apart because level 1 is not a leading part of level 2, whose extra
// fields lie in between.
void FillJob(DWORD level, const JobView& v, size_t index, Packer& pk) {
  const JobRecord& j = *v.job;
  // A null pStatus sends the reader to the Status bits, so an empty text must not be packed as an
  // empty string.
  auto status = [&]() -> LPWSTR { return j.statusText.empty() ? nullptr : pk.String(j.statusText); };
  if (level == 1) {
    JOB_INFO_1W r{};
    r.JobId = j.id;
    r.pPrinterName = pk.String(j.printer);
    r.pMachineName = pk.String(j.machine);
    r.pUserName = pk.String(j.user);
    r.pDocument = pk.String(j.document);
    r.pDatatype = pk.String(j.datatype);
    r.pStatus = status();
    r.Status = j.status;
    r.Priority = j.priority;
    r.Position = v.position;
    r.TotalPages = j.totalPages;
    r.PagesPrinted = j.pagesPrinted;
    r.Submitted = j.submitted;
    pk.Record(index, r);
    return;
  }
  JOB_INFO_2W r{};
  r.JobId = j.id;
  r.pPrinterName = pk.String(j.printer);
  r.pMachineName = pk.String(j.machine);
  r.pUserName = pk.String(j.user);
  r.pDocument = pk.String(j.document);
  r.pNotifyName = pk.String(j.notifyName);
  r.pDatatype = pk.String(j.datatype);
  r.pPrintProcessor = pk.String(j.printProcessor);
  r.pParameters = pk.String(j.parameters);
  r.pDriverName = pk.String(j.driver);
  r.pDevMode = reinterpret_cast<LPDEVMODEW>(pk.Bytes(j.devMode));
  r.pStatus = status();
  r.pSecurityDescriptor = nullptr;
  r.Status = j.status;
  r.Priority = j.priority;
  r.Position = v.position;
  r.TotalPages = j.totalPages;
  r.Size = v.size;
  r.Submitted = j.submitted;
  r.PagesPrinted = j.pagesPrinted;
  pk.Record(index, r);
}

// Zero marks an unsupported level; the callers report it after the handle has been checked.
size_t JobRecordSize(DWORD level) {
  return level == 1 ? sizeof(JOB_INFO_1W) : level == 2 ? sizeof(JOB_INFO_2W) : 0;
}

// The printer of a handle, with the lock the caller holds.
DWORD HandlePrinter(HANDLE hPrinter, std::shared_ptr<PrinterHandle>& h, PrinterRecord& p) {
  // The shared pointer keeps the handle's object alive while the caller works with it, even if the
  // handle is closed meanwhile.
  h = LookupPrinterHandle(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  return PrinterOf(*h, p);
}

// Needs the caller's exclusive lock, under which the new number, the place in the queue and the
// record come about as one step. id is set on success alone.
DWORD StartDoc(PrinterHandle& h, const PrinterRecord& p, const DOC_INFO_1W& doc, DWORD& id) {
  // The document's own datatype comes first, then the one given when the handle was opened, then
  // the printer's default.
  std::u16string datatype = doc.pDatatype && *doc.pDatatype ? doc.pDatatype
                            : !h.datatype.empty()           ? h.datatype
                                                            : p.datatype;
  if (!KnownDatatype(datatype)) return ERROR_INVALID_DATATYPE;
  JobRecord j;
  if (DWORD e = NewJobId(j.id)) return e;
  j.printer = p.name;
  j.machine = MachineName();
  j.user = UserName();
  j.document = doc.pDocName ? doc.pDocName : u"";
  j.notifyName = j.user;
  j.datatype = datatype;
  j.printProcessor = p.printProcessor;
  j.parameters = p.parameters;
  j.driver = p.driver;
  j.status = JOB_STATUS_SPOOLING;
  j.order = NextJobOrder(p.name);
  GetSystemTime(&j.submitted);
  j.devMode = CurrentDevMode(p.devMode, p.name, p.driver);
  // The handle's settings go over the printer's, so fields the handle does not name keep the
  // printer's values.
  if (h.hasDevMode) MergeDevMode(j.devMode, h.devMode);
  // Made new: no file holds a new identifier, so whatever stands at the name is not this job's to replace.
  int fd = open(SpoolFilePath(p.name, j.id).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
  close(fd);
  // The data file exists by now; without its record nothing would ever list or remove it.
  if (DWORD e = SaveJob(j)) {
    DeleteJobFiles(p.name, j.id);
    return e;
  }
  id = j.id;
  return ERROR_SUCCESS;
}

DWORD Append(const std::string& path, const void* data, DWORD size) {
  // Opened without O_CREAT: a data file that is gone means the job was cancelled, and writing must
  // not bring it back.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return ERROR_PRINT_CANCELLED;
  const char* p = static_cast<const char*>(data);
  DWORD done = 0, e = ERROR_SUCCESS;
  // write may take fewer bytes than asked or be interrupted by a signal, so it goes on from what
  // is done. On an error the bytes already appended stay in the file.
  while (done < size) {
    ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without giving an error is reported as a full disk too.
      e = n < 0 && errno != ENOSPC ? ERROR_WRITE_FAULT : ERROR_DISK_FULL;
      break;
    }
    done += static_cast<DWORD>(n);
  }
  close(fd);
  return e;
}

// The job a handle's document is writing, when it may still be written.
DWORD OpenDocument(const PrinterHandle& h, JobRecord& j) {
  if (h.kind != PrinterHandle::Kind::Printer) return ERROR_INVALID_HANDLE;
  if (!h.jobId) return ERROR_SPL_NO_STARTDOC;
  // A job that has vanished and one marked for deletion look the same to the writer: its document
  // was cancelled.
  if (LoadJob(h.name, h.jobId, j) || (j.status & JOB_STATUS_DELETING)) return ERROR_PRINT_CANCELLED;
  return ERROR_SUCCESS;
}

}  // namespace

// Picks the first ready job in the order LoadJobs gives and marks it PRINTING under the exclusive
// lock, so two callers cannot get the same one. The caller is expected to end it with FinishJob.
DWORD TakeNextJob(std::u16string_view printer, DWORD& jobId) {
  DWORD change = 0;
  std::u16string name;
  {
    SpoolLock lock(true);
    if (lock.Error()) return lock.Error();
    PrinterRecord p;
    if (DWORD e = LoadPrinter(printer, p)) return e;
    // A paused printer looks like an empty queue to the caller.
    if (p.status & PRINTER_STATUS_PAUSED) return ERROR_NO_MORE_ITEMS;
    // One of these bits is enough to pass a job over; RESTART is not among them, so a restarted
    // job is picked up again.
    const DWORD kNotReady = JOB_STATUS_PAUSED | JOB_STATUS_SPOOLING | JOB_STATUS_DELETING | JOB_STATUS_PRINTING |
                            JOB_STATUS_PRINTED | JOB_STATUS_RETAINED;
    std::vector<JobRecord> jobs;
    if (DWORD e = LoadJobs(p.name, jobs)) return e;
    for (JobRecord& j : jobs) {
      if (j.status & kNotReady) continue;
      j.status = (j.status & ~JOB_STATUS_RESTART) | JOB_STATUS_PRINTING;
      if (DWORD e = SaveJob(j)) return e;
      jobId = j.id;
      name = p.name;
      change = PRINTER_CHANGE_SET_JOB;
      break;
    }
  }
  // change is still zero if the loop found no job, so it doubles as the found flag.
  if (!change) return ERROR_NO_MORE_ITEMS;
  NoteChange(name, change);
  return ERROR_SUCCESS;
}

DWORD FinishJob(std::u16string_view printer, DWORD jobId, DWORD pagesPrinted) {
  DWORD change = 0;
  // Outlives the lock's block because the notice uses the stored printer name, not the caller's
  // spelling.
  PrinterRecord p;
  {
    SpoolLock lock(true);
    if (lock.Error()) return lock.Error();
    JobRecord j;
    if (DWORD e = LoadPrinter(printer, p)) return e;
    if (DWORD e = LoadJob(p.name, jobId, j)) return e;
    if (DWORD e = Finish(j, p, pagesPrinted, change)) return e;
  }
  NoteChange(p.name, change);
  return ERROR_SUCCESS;
}

// The caller owns the descriptor and must close it. The lock ends on return, but an open
// descriptor stays readable even if the job's file is deleted afterwards. On failure fd is left
// untouched.
DWORD OpenSpoolData(std::u16string_view printer, DWORD jobId, int& fd) {
  SpoolLock lock(false);
  if (lock.Error()) return lock.Error();
  PrinterRecord p;
  JobRecord j;
  if (DWORD e = LoadPrinter(printer, p)) return e;
  if (DWORD e = LoadJob(p.name, jobId, j)) return e;
  const int opened = open(SpoolFilePath(p.name, jobId).c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) return ERROR_FILE_NOT_FOUND;
  fd = opened;
  return ERROR_SUCCESS;
}

DWORD ReadSpoolData(std::u16string_view printer, DWORD jobId, std::vector<BYTE>& data) {
  SpoolLock lock(false);
  if (lock.Error()) return lock.Error();
  PrinterRecord p;
  JobRecord j;
  if (DWORD e = LoadPrinter(printer, p)) return e;
  if (DWORD e = LoadJob(p.name, jobId, j)) return e;
  int fd = open(SpoolFilePath(p.name, jobId).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ERROR_FILE_NOT_FOUND;
  // Collected apart and moved to data at the end, so a failed read leaves the caller's vector as
  // it was.
  std::vector<BYTE> out;
  BYTE buf[65536];
  DWORD e = ERROR_SUCCESS;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A negative count records the error and then leaves through the next line, which also handles
    // the end of the file.
    if (n < 0) e = ERROR_READ_FAULT;
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  close(fd);
  if (!e) data = std::move(out);
  return e;
}

}  // namespace zu::spool

using namespace zu::spool;

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  DWORD id = 0;
  std::u16string name;
  {
    std::shared_ptr<PrinterHandle> h;
    PrinterRecord p;
    // Taken before the handle's jobId is tested, so two threads cannot both start a document on
    // one handle.
    SpoolLock lock(true);
    if (lock.Error()) return Fail<DWORD>(lock.Error(), 0);
    if (DWORD e = HandlePrinter(hPrinter, h, p)) return Fail<DWORD>(e, 0);
    // A handle writes one document at a time; EndDocPrinter must come first.
    if (h->jobId) return Fail<DWORD>(ERROR_INVALID_PRINTER_STATE, 0);
    if (Level != 1) return Fail<DWORD>(ERROR_INVALID_LEVEL, 0);
    if (!pDocInfo) return Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
    DOC_INFO_1W doc;
    std::memcpy(&doc, pDocInfo, sizeof doc);
    if (DWORD e = StartDoc(*h, p, doc, id)) return Fail<DWORD>(e, 0);
    // From here on the page and write calls find their job through the handle.
    h->jobId = id;
    h->inPage = false;
    name = p.name;
  }
  NoteChange(name, PRINTER_CHANGE_ADD_JOB);
  return id;
}

BOOL StartPagePrinter(HANDLE hPrinter) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  {
    SpoolLock lock(true);
    if (lock.Error()) return FailBool(lock.Error());
    JobRecord j;
    if (DWORD e = OpenDocument(*h, j)) return FailBool(e);
    // Pages are counted when they start. The record is read and written back, which is why the
    // lock is exclusive.
    j.totalPages += 1;
    if (DWORD e = SaveJob(j)) return FailBool(e);
    h->inPage = true;
  }
  NoteChange(h->name, PRINTER_CHANGE_SET_JOB);
  return TRUE;
}

BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (!pcWritten) return FailBool(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  // A null buffer is accepted when there is nothing to write.
  if (!pBuf && cbBuf) return FailBool(ERROR_INVALID_PARAMETER);
  {
    // Shared is enough: a job being written is only ever marked, never removed, by others.
    SpoolLock lock(false);
    if (lock.Error()) return FailBool(lock.Error());
    JobRecord j;
    if (DWORD e = OpenDocument(*h, j)) return FailBool(e);
    // The count is all or nothing: if Append fails part way, *pcWritten stays 0.
    if (DWORD e = Append(SpoolFilePath(j.printer, j.id), pBuf, cbBuf)) return FailBool(e);
  }
  *pcWritten = cbBuf;
  NoteChange(h->name, PRINTER_CHANGE_WRITE_JOB);
  return TRUE;
}

// Touches the handle alone, without the lock or the job's record, so a job deleted meanwhile is
// not noticed here.
BOOL EndPagePrinter(HANDLE hPrinter) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  if (h->kind != PrinterHandle::Kind::Printer) return FailBool(ERROR_INVALID_HANDLE);
  if (!h->jobId) return FailBool(ERROR_SPL_NO_STARTDOC);
  h->inPage = false;
  return TRUE;
}

BOOL EndDocPrinter(HANDLE hPrinter) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h) return FailBool(ERROR_INVALID_HANDLE);
  if (h->kind != PrinterHandle::Kind::Printer) return FailBool(ERROR_INVALID_HANDLE);
  if (!h->jobId) return FailBool(ERROR_SPL_NO_STARTDOC);
  DWORD change = PRINTER_CHANGE_SET_JOB;
  {
    SpoolLock lock(true);
    if (lock.Error()) return FailBool(lock.Error());
    JobRecord j;
    // A job deleted meanwhile has nothing left to end.
    if (LoadJob(h->name, h->jobId, j) == ERROR_SUCCESS) {
      // Cleared first so that Remove no longer sees a writer and can delete a marked job, unless a
      // printer holds it.
      j.status &= ~JOB_STATUS_SPOOLING;
      DWORD e = (j.status & JOB_STATUS_DELETING) ? Remove(j, change) : SaveJob(j);
      // Leaves the handle's jobId in place, so the caller can try to end the document again.
      if (e) return FailBool(e);
    }
    h->jobId = 0;
    h->inPage = false;
  }
  NoteChange(h->name, change);
  return TRUE;
}

BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
               LPDWORD pcbNeeded, LPDWORD pcReturned) {
  size_t size = JobRecordSize(Level);
  std::shared_ptr<PrinterHandle> h;
  PrinterRecord p;
  // Held to the end, so that the records and the file sizes read for them belong together.
  SpoolLock lock(false);
  if (lock.Error()) return FailBool(lock.Error());
  if (DWORD e = HandlePrinter(hPrinter, h, p)) return FailBool(e);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  std::vector<JobRecord> jobs;
  if (DWORD e = LoadJobs(p.name, jobs)) return FailBool(e);
  std::vector<JobView> views;
  // FirstJob counts from 0 and positions from 1: with five jobs, FirstJob 2 and NoJobs 2 give
  // positions 3 and 4. Comparing the difference avoids a 32-bit sum that would wrap for a NoJobs
  // of 0xFFFFFFFF.
  for (size_t i = FirstJob; i < jobs.size() && i - FirstJob < NoJobs; ++i)
    views.push_back({&jobs[i], static_cast<DWORD>(i + 1), SpoolSize(jobs[i])});
  return PackResult(pJob, cbBuf, pcbNeeded, pcReturned, views.size(), size, [&](Packer& pk) {
    for (size_t i = 0; i < views.size(); ++i) FillJob(Level, views[i], i, pk);
  });
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  size_t size = JobRecordSize(Level);
  std::shared_ptr<PrinterHandle> h;
  PrinterRecord p;
  SpoolLock lock(false);
  if (lock.Error()) return FailBool(lock.Error());
  if (DWORD e = HandlePrinter(hPrinter, h, p)) return FailBool(e);
  if (!size) return FailBool(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return FailBool(ERROR_INVALID_PARAMETER);
  std::vector<JobRecord> jobs;
  // The whole queue is loaded for one job because its position is its index there plus one.
  if (DWORD e = LoadJobs(p.name, jobs)) return FailBool(e);
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].id != JobId) continue;
    JobView v{&jobs[i], static_cast<DWORD>(i + 1), SpoolSize(jobs[i])};
    DWORD e = Pack(pJob, cbBuf, size, *pcbNeeded, [&](Packer& pk) { FillJob(Level, v, 0, pk); });
    return e ? FailBool(e) : TRUE;
  }
  return FailBool(ERROR_INVALID_PARAMETER);
}

BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  DWORD change = 0;
  std::u16string name;
  {
    std::shared_ptr<PrinterHandle> h;
    PrinterRecord p;
    SpoolLock lock(true);
    if (lock.Error()) return FailBool(lock.Error());
    if (DWORD e = HandlePrinter(hPrinter, h, p)) return FailBool(e);
    JobRecord j;
    if (DWORD e = LoadJob(p.name, JobId, j)) return FailBool(e);
    // Refused before ApplyInfo, which already writes to disk when it moves a job.
    if (Command > JOB_CONTROL_RELEASE) return FailBool(ERROR_INVALID_PARAMETER);
    if (DWORD e = ApplyInfo(j, Level, pJob)) return FailBool(e);
    // Works on the same j that ApplyInfo edited, so one save stores both the new fields and the
    // new state.
    if (DWORD e = Control(j, p, Command, change)) return FailBool(e);
    name = p.name;
  }
  NoteChange(name, change);
  return TRUE;
}
