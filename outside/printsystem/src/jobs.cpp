// Jobs: start, spool (WritePrinter), cancel, job information, and the end of
// a job with its delivery to the printer's port.
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <new>

#include "buffer_packer.h"
#include "delivery.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "print_system_state.h"
#include "spooler_state.h"

namespace fs = std::filesystem;
using namespace tessel::printsystem;
namespace platform = tessel::platform;

namespace tessel::printsystem {
namespace {
// Guards g_jobs, g_nextJobId and every Job field. It is a plain mutex, so code holding it must not
// call engineDeviceCancelled, which locks it again.
std::mutex g_lock;
std::map<std::uint32_t, std::shared_ptr<Job>> g_jobs;
std::uint32_t g_nextJobId = 1;

// Universal file time to calendar fields (civil-from-days).
PsSystemTime systemTimeOf(platform::FileTime t) {
  const std::int64_t secs = platform::unixFromFileTime(t);
  // Floor division into whole days and seconds of the day: secs -1 gives days -1 and rem 86399,
  // which is 23:59:59 of the day before.
  std::int64_t days = secs / 86400, rem = secs % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  PsSystemTime st{};
  // Counts 0 as Sunday: day 1 gives (1 + 11) % 7 = 5, a Friday; day -1 gives 3, a Wednesday.
  st.dayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Months are counted from March (mp 0 is March, mp 10 is January), so January and February
  // belong to the next calendar year, hence the +1 below when m <= 2.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  st.year = static_cast<uint16_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  st.month = static_cast<uint16_t>(m);
  st.day = static_cast<uint16_t>(d);
  st.hour = static_cast<uint16_t>(rem / 3600);
  st.minute = static_cast<uint16_t>(rem % 3600 / 60);
  st.second = static_cast<uint16_t>(rem % 60);
  // Milliseconds come from the raw file time because secs has already dropped the part below one
  // second.
  st.milliseconds = static_cast<uint16_t>(t / 10000 % 1000);
  return st;
}
}  // namespace

std::mutex& spoolerLock() { return g_lock; }

std::shared_ptr<Job> findJob(std::uint32_t id) {
  auto it = g_jobs.find(id);
  return it == g_jobs.end() ? nullptr : it->second;
}

PsDhpdev engineDeviceDriverSide(PsHdev hdev) { return hdev ? hdev->dhpdev : nullptr; }

// Looks up the job that the device's printer handle started; false when the device has no printer
// or that job is gone.
bool engineDeviceCancelled(PsHdev hdev) {
  if (!hdev || !hdev->printer) return false;
  std::lock_guard lock(g_lock);
  auto job = findJob(hdev->printer->jobId);
  return job && job->cancelled;
}

}  // namespace tessel::printsystem

extern "C" {

// Returns the new job id, or 0 through fail. The handle's jobId then names this job, and
// WritePrinter, EndDocPrinter and AbortPrinter act on it.
uint32_t StartDocPrinterW(PsHandle printer, uint32_t level, const PsDocInfo1* doc) try {
  if (!printer || level != 1 || !doc) return fail(platform::kErrorInvalidParameter);
  auto root = currentRoot();
  if (!root) return fail(platform::kErrorPathNotFound);
  const fs::path spoolDir = root->dir() / "spool";
  std::error_code ec;
  fs::create_directories(spoolDir, ec);
  auto job = std::make_shared<Job>();
  job->printer = printer->info.name;
  job->document = u8(doc->docName);
  const auto locale = root->locale();
  job->machine = locale.computerName;
  job->user = locale.userName;
  job->submitted = platform::fileTimeNow();
  std::string error;
  std::lock_guard lock(g_lock);
  // Job ids are unique within the root: the spool file is created
  // exclusively, so an id that another process took (or left a spool file
  // for) is skipped.
  for (int tries = 0;; ++g_nextJobId, ++tries) {
    job->id = g_nextJobId;
    job->spoolFile = spoolDir / ("job-" + std::to_string(job->id) + ".spl");
    bool taken = false;
    job->spool = platform::PortDevice::create(job->spoolFile, &taken, &error);
    if (job->spool) break;
    // A spool file that cannot be created for any reason other than a taken id ends the search at
    // once; the bound of 100000 stops an endless scan of taken ids.
    if (!taken || tries >= 100000) return fail(platform::kErrorAccessDenied);
  }
  // The loop breaks before its own increment, so this moves past the id just used: success on id 3
  // leaves 4 for the next job.
  ++g_nextJobId;
  g_jobs[job->id] = job;
  printer->jobId = job->id;
  // Clears the previous job's message so PsLastDeliveryErrorUtf8 reports only the outcome of this
  // job.
  printer->lastDeliveryError.clear();
  return job->id;
} catch (...) {
  return fail(platform::kErrorNotEnoughMemory);
}

PsBool WritePrinter(PsHandle printer, const void* data, uint32_t count, uint32_t* written) try {
  if (written) *written = 0;
  if (!printer || (!data && count)) return fail(platform::kErrorInvalidParameter);
  std::lock_guard lock(g_lock);
  auto job = findJob(printer->jobId);
  if (!job || !job->spool) return fail(platform::kErrorInvalidHandle);
  if (job->cancelled) return fail(platform::kErrorCancelled);
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  // A short write resumes at the first unwritten byte. A write returning zero or less stops with
  // *written set to the bytes already spooled and job->bytes unchanged for this call. The lock is
  // held for the whole loop, so other spooler calls wait on a slow spool.
  while (done < count) {
    const auto n = job->spool->write({p + done, count - done}, 1000);
    if (n <= 0) {
      if (written) *written = static_cast<uint32_t>(done);
      return fail(platform::kErrorWriteFault);
    }
    done += static_cast<std::size_t>(n);
  }
  job->bytes += count;
  if (written) *written = count;
  return 1;
} catch (...) {
  return fail(platform::kErrorNotEnoughMemory);
}

PsBool EndDocPrinter(PsHandle printer) {
  if (!printer) return fail(platform::kErrorInvalidHandle);
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(g_lock);
    job = findJob(printer->jobId);
    if (!job) return fail(platform::kErrorInvalidHandle);
    // The spool is closed under the lock so no WritePrinter is still writing when delivery reads
    // the file. Delivery runs unlocked, so PsCancelJob, GetJobW and EngCheckAbort can run
    // meanwhile.
    job->spool.reset();
  }
  auto root = currentRoot();
  std::string error;
  bool ok = false;
  if (job->cancelled) {
    error = "job " + std::to_string(job->id) + " was cancelled";
  } else if (!root) {
    error = "no system root";
  } else {
    // Nothing thrown leaves the print system: the job fails and is cleaned up.
    try {
      ok = deliverJob(*root, printer->info, *job, &error);
    } catch (const std::exception& e) {
      error = "delivering job " + std::to_string(job->id) + " failed: " + e.what();
    } catch (...) {
      error = "delivering job " + std::to_string(job->id) + " failed";
    }
  }
  // The spool file is removed whatever the outcome, including cancelled and failed jobs.
  platform::deleteFile(job->spoolFile);
  std::lock_guard lock(g_lock);
  job->status = ok ? PS_JOB_STATUS_PRINTED : PS_JOB_STATUS_ERROR;
  printer->lastDeliveryError = ok ? std::string() : error;
  g_jobs.erase(job->id);
  printer->jobId = 0;
  // cancelled is read under the lock here, so a cancel that arrived during a failed delivery
  // reports kErrorCancelled.
  return ok ? 1 : fail(job->cancelled ? platform::kErrorCancelled : platform::kErrorWriteFault);
}

// Drops the job without delivery: its spool file is deleted and no status or delivery message is
// recorded.
PsBool AbortPrinter(PsHandle printer) {
  if (!printer) return fail(platform::kErrorInvalidHandle);
  std::lock_guard lock(g_lock);
  auto job = findJob(printer->jobId);
  if (!job) return fail(platform::kErrorInvalidHandle);
  job->spool.reset();
  platform::deleteFile(job->spoolFile);
  g_jobs.erase(job->id);
  printer->jobId = 0;
  return 1;
}

// Only marks the job, for any id given through any handle. The effect comes later: WritePrinter
// refuses, EngCheckAbort reports 1 and EndDocPrinter skips delivery.
PsBool PsCancelJob(PsHandle printer, uint32_t jobId) {
  if (!printer) return fail(platform::kErrorInvalidHandle);
  std::lock_guard lock(g_lock);
  auto job = findJob(jobId);
  if (!job) return fail(platform::kErrorInvalidParameter);
  job->cancelled = true;
  job->status |= PS_JOB_STATUS_DELETING;
  return 1;
}

PsBool GetJobW(PsHandle printer, uint32_t jobId, uint32_t level, void* buffer, uint32_t size, uint32_t* needed) {
  if (!printer) return fail(platform::kErrorInvalidHandle);
  if (level != 1) return fail(platform::kErrorInvalidParameter);
  std::lock_guard lock(g_lock);
  auto job = findJob(jobId);
  if (!job) return fail(platform::kErrorInvalidParameter);
  const std::u16string name = u16(job->printer), machine = u16(job->machine), user = u16(job->user),
                       doc = u16(job->document), type = u"RAW", status;
  // Two passes over the same texts: reserve sizes them so *needed can be reported, then put copies
  // them after the structure. A call without a buffer still sets *needed, so the size can be
  // learned first.
  BufferPacker packer(sizeof(PsJobInfo1));
  for (const auto* t : {&name, &machine, &user, &doc, &type, &status}) packer.reserve(*t);
  const std::size_t need = packer.needed();
  if (needed) *needed = static_cast<uint32_t>(need);
  if (!buffer || size < need) return fail(platform::kErrorInsufficientBuffer);
  packer.begin(buffer);
  auto* out = static_cast<PsJobInfo1*>(packer.structure(sizeof(PsJobInfo1)));
  out->jobId = job->id;
  out->printerName = packer.put(name);
  out->machineName = packer.put(machine);
  out->userName = packer.put(user);
  out->document = packer.put(doc);
  out->dataType = packer.put(type);
  out->statusText = packer.put(status);
  out->status = job->status | (job->cancelled ? PS_JOB_STATUS_DELETING : 0);
  out->submitted = systemTimeOf(job->submitted);
  out->spooledBytes = job->bytes;
  return 1;
}

// Returns null without setting a last error when allocation fails. The device keeps the printer
// handle without owning it, and engineDeviceCancelled reads through it.
PsHdev PsCreateEngineDevice(PsHandle printer) {
  auto* d = new (std::nothrow) PsEngineDevice;
  if (d) d->printer = printer;
  return d;
}

void PsBindDriverDevice(PsHdev hdev, PsDhpdev dhpdev) {
  if (hdev) hdev->dhpdev = dhpdev;
}

void PsDeleteEngineDevice(PsHdev hdev) { delete hdev; }

PsBool PsLastDeliveryErrorUtf8(PsHandle printer, char* buffer, uint32_t size, uint32_t* needed) {
  if (!printer) return fail(platform::kErrorInvalidHandle);
  std::lock_guard lock(g_lock);
  const std::string& e = printer->lastDeliveryError;
  // needed counts the terminator, so an empty message needs 1 byte and copies only the terminator.
  if (needed) *needed = static_cast<uint32_t>(e.size() + 1);
  if (!buffer || size < e.size() + 1) return fail(platform::kErrorInsufficientBuffer);
  std::memcpy(buffer, e.c_str(), e.size() + 1);
  return 1;
}

}  // extern "C"
