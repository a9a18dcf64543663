#include "platform/CrashReportWriter.h"

#include "platform/Bundle.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"
#include "support/Text.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace orv::platform {

namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Frames of the crashed thread the report keeps; the reader keeps no more than 100 either.
constexpr int kMaxFrames = 128;
constexpr size_t kAltStackBytes = 256 * 1024;

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
  }
}

// --- Formatting that the signal handler may use: no allocation, no locks, no locale. ---

// Writes `value` in decimal at `out`, at least `width` digits; returns the digits written.
size_t putDecimal(char* out, uint64_t value, size_t width = 1) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < width) digits[count++] = '0';
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

// The UTC calendar date of a day count since 1970-01-01 (proleptic Gregorian), computed here because
// gmtime_r may take the time-zone lock.
struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<uint64_t>(days - era * 146097);
  const uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

constexpr size_t kFileNameCapacity = 64;

// The report's file name, NUL-terminated, in `out` (kFileNameCapacity bytes).
void formatFileName(char* out, int64_t utcSeconds, int64_t pid) {
  int64_t days = utcSeconds / 86400;
  int64_t secondOfDay = utcSeconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  const auto second = static_cast<uint64_t>(secondOfDay);
  size_t at = 0;
  const auto text = [&](const char* part) {
    for (; *part; ++part) out[at++] = *part;
  };
  text("Orvane-");
  // Years before 0 or after 9999 do not occur; the clamp only keeps the name's length bounded.
  at += putDecimal(out + at, static_cast<uint64_t>(std::clamp<int64_t>(date.year, 0, 9999)), 4);
  text("-");
  at += putDecimal(out + at, date.month, 2);
  text("-");
  at += putDecimal(out + at, date.day, 2);
  text("-");
  at += putDecimal(out + at, second / 3600, 2);
  at += putDecimal(out + at, second % 3600 / 60, 2);
  at += putDecimal(out + at, second % 60, 2);
  text("-");
  at += putDecimal(out + at, pid < 0 ? 0 : static_cast<uint64_t>(pid));
  text(".ips");
  out[at] = '\0';
}

// Buffered output to a descriptor; remembers any failed write.
class ReportOutput {
 public:
  explicit ReportOutput(int fd) : fd_(fd) {}

  void put(const char* text, size_t length) {
    while (length > 0) {
      if (used_ == sizeof buffer_) flush();
      const size_t take = std::min(length, sizeof buffer_ - used_);
      std::memcpy(buffer_ + used_, text, take);
      used_ += take;
      text += take;
      length -= take;
    }
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void put(const std::string& text) { put(text.data(), text.size()); }
  void putNumber(uint64_t value) {
    char digits[24];
    put(digits, putDecimal(digits, value));
  }

  // Writes what is buffered; true when every byte so far reached the file.
  bool finish() {
    flush();
    return !failed_;
  }

 private:
  void flush() {
    const char* next = buffer_;
    while (used_ > 0 && !failed_) {
      const ssize_t written = ::write(fd_, next, used_);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed_ = true;
        break;
      }
      next += written;
      used_ -= static_cast<size_t>(written);
    }
    used_ = 0;
  }

  int fd_;
  char buffer_[4096];
  size_t used_ = 0;
  bool failed_ = false;
};

// --- What install prepares. ---

struct LoadedImage {
  uintptr_t base = 0;   // the load bias: offsets are taken from it, as symbolizers expect
  uintptr_t start = 0;  // the lowest and just past the highest address of its loaded segments
  uintptr_t end = 0;
  std::string quotedName;  // the base name as a JSON string literal
};

struct Prepared {
  int folder = -1;
  std::string headerLine;
  std::vector<LoadedImage> images;  // by start address
};

// Set once by install and never freed: the handler may run until the process ends.
const Prepared* prepared = nullptr;
// 0 until a thread takes the report, then 1; 2 once that thread has written it.
std::atomic<int> reportState{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

// Scratch for the one thread that writes; static, so the alternate stack stays small.
void* crashFrames[kMaxFrames];
// For each frame, its image's place in the table (or -1); for each used image, its table index.
int frameImage[kMaxFrames];
int usedImages[kMaxFrames];

int imageIndexOf(uintptr_t address) {
  const std::vector<LoadedImage>& images = prepared->images;
  size_t low = 0;
  size_t high = images.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (images[middle].end <= address) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < images.size() && images[low].start <= address ? static_cast<int>(low) : -1;
}

// The faulting instruction from the signal's context, or 0 where this architecture's layout is unknown.
uintptr_t faultingAddress(const void* context) {
  const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(user->uc_mcontext.pc);
#else
  (void)user;
  return 0;
#endif
}

void writeBody(ReportOutput& out, int signal, const void* context) {
  int count = ::backtrace(crashFrames, kMaxFrames);
  // The stack walk starts in this handler; the crashed code begins at the faulting instruction.
  int first = 0;
  if (const uintptr_t pc = faultingAddress(context); pc != 0) {
    for (int i = 0; i < count; ++i) {
      if (reinterpret_cast<uintptr_t>(crashFrames[i]) == pc) {
        first = i;
        break;
      }
    }
  }
  count -= first;

  int usedCount = 0;
  for (int i = 0; i < count; ++i) {
    const int table = imageIndexOf(reinterpret_cast<uintptr_t>(crashFrames[first + i]));
    frameImage[i] = -1;
    if (table < 0) continue;
    int used = 0;
    while (used < usedCount && usedImages[used] != table) ++used;
    if (used == usedCount) usedImages[usedCount++] = table;
    frameImage[i] = used;
  }

  const char* name = signalName(signal);
  out.put("{\"exception\":{\"signal\":\"");
  out.put(name);
  out.put("\",\"type\":\"");
  out.put(name);
  out.put("\"},\"faultingThread\":0,\"threads\":[{\"frames\":[");
  for (int i = 0; i < count; ++i) {
    const auto address = reinterpret_cast<uintptr_t>(crashFrames[first + i]);
    if (i > 0) out.put(",");
    if (frameImage[i] < 0) {
      out.put("{\"imageOffset\":");
      out.putNumber(address);
    } else {
      const LoadedImage& image = prepared->images[static_cast<size_t>(usedImages[frameImage[i]])];
      out.put("{\"imageIndex\":");
      out.putNumber(static_cast<uint64_t>(frameImage[i]));
      out.put(",\"imageOffset\":");
      out.putNumber(address - image.base);
    }
    out.put("}");
  }
  out.put("],\"triggered\":true}],\"usedImages\":[");
  for (int used = 0; used < usedCount; ++used) {
    if (used > 0) out.put(",");
    out.put("{\"name\":");
    out.put(prepared->images[static_cast<size_t>(usedImages[used])].quotedName);
    out.put("}");
  }
  out.put("]}\n");
}

void writeReport(int signal, const void* context) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char name[kFileNameCapacity];
  formatFileName(name, now.tv_sec, ::getpid());
  const int fd = ::openat(prepared->folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ReportOutput out(fd);
  out.put(prepared->headerLine);
  writeBody(out, signal, context);
  const bool complete = out.finish();
  ::close(fd);
  // A report cut short would only be dropped by the reader; leave none.
  if (!complete) ::unlinkat(prepared->folder, name, 0);
}

void onFatalSignal(int signal, siginfo_t*, void* context) {
  const int savedErrno = errno;
  int expected = 0;
  if (reportState.compare_exchange_strong(expected, 1)) {
    writeReport(signal, context);
    reportState.store(2);
  } else {
    // Another thread is writing the one report and ends the process when it is done; a moment's
    // grace, then this signal ends it anyway.
    const timespec pause{0, 10'000'000};
    for (int waited = 0; waited < 500 && reportState.load() != 2; ++waited) ::nanosleep(&pause, nullptr);
  }
  errno = savedErrno;
  // The default action, raised again: it is delivered as soon as the handler returns (a fault also
  // recurs when the instruction runs again), so the process still ends by its signal.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// --- Install-time work (ordinary code). ---

std::string repaired(std::string_view text) {
  return utf8Repaired(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string readWhole(const char* path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return {};
  std::ostringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

std::string osVersion() {
  std::string release = readWhole("/etc/os-release");
  if (release.empty()) release = readWhole("/usr/lib/os-release");
  utsname system{};
  const std::string kernel = ::uname(&system) == 0 ? system.release : "";
  return crashReportOSVersion(release, kernel);
}

std::string freshIncidentID() {
  std::array<uint8_t, 16> bytes{};
  try {
    std::random_device source;
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const uint32_t word = source();
      std::memcpy(bytes.data() + i, &word, 4);
    }
  } catch (const std::exception&) {
    return {};
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // the standard variant
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0x0f];
  }
  return text;
}

std::string headerLine(const CrashReportProgram& program) {
  const JSON header{
      {"app_name", "Orvane"},
      {"app_version", repaired(program.appVersion)},
      {"build_version", repaired(program.buildVersion)},
      {"bundleID", repaired(program.bundleID)},
      {"incident_id", freshIncidentID()},
      {"os_version", repaired(osVersion())},
  };
  return writeJSON(header, compactSortedJSON) + "\n";
}

std::vector<LoadedImage> loadedImages() {
  struct Collected {
    std::vector<LoadedImage> images;
    std::string executableName;
  } collected;
  if (const auto executable = currentExecutablePath()) collected.executableName = executable->filename().string();
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& into = *static_cast<Collected*>(data);
        uintptr_t low = UINTPTR_MAX;
        uintptr_t high = 0;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          low = std::min<uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
          high = std::max<uintptr_t>(high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
        }
        if (low >= high) return 0;
        // The main program has no name here; everything else is known by its path's last part.
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        std::string name = path.empty() ? into.executableName : std::string(path.substr(path.rfind('/') + 1));
        into.images.push_back({info->dlpi_addr, low, high, jsonQuoted(repaired(name))});
        return 0;
      },
      &collected);
  std::sort(collected.images.begin(), collected.images.end(),
            [](const LoadedImage& a, const LoadedImage& b) { return a.start < b.start; });
  return std::move(collected.images);
}

// Creates each missing folder of `folder` owner-only and opens the last one; -1 when it cannot be
// made, is reached through a link, or belongs to someone else.
int openPrivateFolder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return -1;
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() ||
      ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A stack of its own for the handler, so a stack overflow can still be reported; the lowest page
// stays inaccessible, so an overflow of this stack faults instead of writing past it.
bool installAlternateStack() {
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const size_t page = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
  const size_t size = std::max<size_t>(kAltStackBytes, static_cast<size_t>(SIGSTKSZ) * 4);
  void* memory = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  ::mprotect(memory, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = size;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, size + page);
    return false;
  }
  return true;
}

}  // namespace

bool installCrashReportWriter(const std::filesystem::path& folder, const CrashReportProgram& program) {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return false;
  const int fd = openPrivateFolder(folder);
  if (fd < 0) {
    installed = false;
    return false;
  }
  auto* ready = new Prepared{fd, headerLine(program), loadedImages()};
  // The first stack walk loads the unwinder's library, which the handler could not do safely.
  void* warmUp[4];
  ::backtrace(warmUp, 4);
  installAlternateStack();
  prepared = ready;

  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // While one report is written, a second fault of any kind in that thread ends the process at once.
  sigemptyset(&action.sa_mask);
  for (const int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
  return true;
}

std::string crashReportFileName(int64_t utcSeconds, int64_t pid) {
  char name[kFileNameCapacity];
  formatFileName(name, utcSeconds, pid);
  return name;
}

std::string crashReportOSVersion(std::string_view osRelease, std::string_view kernelRelease) {
  // KEY=value lines; a value may be quoted, with backslash escapes inside double quotes.
  const auto valueOf = [osRelease](std::string_view key) -> std::string {
    size_t at = 0;
    while (at < osRelease.size()) {
      size_t end = osRelease.find('\n', at);
      if (end == std::string_view::npos) end = osRelease.size();
      const std::string_view line = osRelease.substr(at, end - at);
      at = end + 1;
      if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') continue;
      std::string_view raw = line.substr(key.size() + 1);
      if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
        const char quote = raw.front();
        raw = raw.substr(1, raw.size() - 2);
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
          if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
          value += raw[i];
        }
        return trimmed(value);
      }
      return trimmed(raw);
    }
    return {};
  };
  std::string name = valueOf("PRETTY_NAME");
  if (name.empty()) name = valueOf("NAME");
  if (name.empty()) name = "Linux";
  const std::string kernel = trimmed(kernelRelease);
  return kernel.empty() ? name : name + " (" + kernel + ")";
}

}  // namespace orv::platform
