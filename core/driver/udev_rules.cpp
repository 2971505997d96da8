/*
 * Installs, removes and checks udev rules that let the probe's USB ids be opened without root.
 * CUdevInstallBackend::Install parses the configured ids, generates the rule text and compares it
 * with the package file and with the installed rule. It then reports the existing state or writes
 * the rule through AsRoot, which either runs ApplyUdevRules in process or launches the helper
 * under the elevate command. HelperExitCode and OutcomeOfHelperExit map outcomes to exit codes and
 * back. IsDeviceRuleInstalled parses the .rules files of the checked folders and requires every
 * probe id to carry a uaccess tag.
 */
#include "core/driver/udev_rules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/settings/usb_ids.h"
#include "core/util/strfmt.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/util/fd.h"
// posix_spawnp passes this environment on to each child program.
extern char** environ;
#endif

namespace qv::driver {

namespace fs = std::filesystem;

namespace {

// Rule folders of other packages can be large; our own files are small.
constexpr size_t kMaxSystemRulesBytes = size_t{4} << 20;

// A regular file of at most `limit` bytes, read whole: 0, or the errno that stopped it (EINVAL for
// anything but a regular file, EFBIG when larger). Never blocks on a FIFO or a device.
int ReadBounded(const fs::path& path, size_t limit, std::string& out) {
  // Cleared first, so a caller sees an empty string on every error.
  out.clear();
#if defined(_WIN32)
  (void)path;
  (void)limit;
  return ENOSYS;
#else
  CFd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (f.fd < 0) return errno;
  struct stat st {};
  // fstat on the opened descriptor checks the very file that is then read.
  if (::fstat(f.fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (static_cast<uint64_t>(st.st_size) > limit) return EFBIG;
  // One byte more than the limit: a file that grew after fstat fills that byte and is refused.
  // With a limit of 4096, reading 4097 bytes gives EFBIG.
  std::string buf(limit + 1, '\0');
  size_t done = 0;
  while (done < buf.size()) {
    const ssize_t n = ::read(f.fd, buf.data() + done, buf.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > limit) return EFBIG;  // grew while read
  buf.resize(done);
  out = std::move(buf);
  return 0;
#endif
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // symlink_status makes a dangling symlink count as existing; an empty path or a status error
  // gives false.
  return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

// One rule line: KEY OP "value", separated by commas.
bool ParseLine(const std::string& line, UdevRule& rule) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  while (true) {
    skipBlanks();
    // Also ends a line after a trailing comma, so `KERNEL=="x",` is accepted.
    if (i >= line.size()) return !rule.empty();
    UdevKey k;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
      k.key += line[i++];
    if (k.key.empty()) return false;
    // The braced part is kept in the key unchecked, up to the first '}', giving keys such as
    // ATTR{idVendor}.
    if (i < line.size() && line[i] == '{') {
      const size_t close = line.find('}', i);
      if (close == std::string::npos) return false;
      k.key += line.substr(i, close + 1 - i);
      i = close + 1;
    }
    skipBlanks();
    // Two-character operators are tried before "=", so "==" is not read as "=" followed by a stray
    // '='.
    for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
      if (line.compare(i, std::char_traits<char>::length(op), op) == 0) {
        k.op = op;
        break;
      }
    }
    if (k.op.empty()) return false;
    i += k.op.size();
    skipBlanks();
    if (i >= line.size() || line[i] != '"') return false;
    ++i;
    bool closed = false;
    while (i < line.size()) {
      const char c = line[i++];
      // A backslash takes the next character literally, so \" puts a quote into the value.
      if (c == '\\' && i < line.size()) {
        k.value += line[i++];
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        k.value += c;
      }
    }
    if (!closed) return false;
    rule.push_back(std::move(k));
    skipBlanks();
    if (i < line.size()) {
      // Only a comma may follow a value; anything else rejects the whole line.
      if (line[i] != ',') return false;
      ++i;
    }
  }
}

bool IsHex4(const std::string& s) {
  return s.size() == 4 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Every caller checks IsHex4 first, so stoul always gets four hex digits.
uint16_t Hex4(const std::string& s) { return static_cast<uint16_t>(std::stoul(s, nullptr, 16)); }

uint32_t ErrnoResult(int error) {
  // Permission and read-only errors become access denied; every other errno becomes write fault.
  return error == EACCES || error == EPERM || error == EROFS ? kResultAccessDenied : kResultWriteFault;
}

std::vector<UsbId> PresentDevices(const std::string& usbDevicesDir) {
  std::vector<UsbId> ids;
  std::error_code ec;
  // A directory error ends the scan quietly with the ids found so far.
  for (fs::directory_iterator it(usbDevicesDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string v, p;
    if (ReadBounded(it->path() / "idVendor", 4096, v) != 0 ||
        ReadBounded(it->path() / "idProduct", 4096, p) != 0)
      continue;
    // Keeps four characters, dropping the trailing newline: "12ab\n" becomes "12ab". Entries
    // lacking either file are skipped.
    v = v.substr(0, 4);
    p = p.substr(0, 4);
    if (IsHex4(v) && IsHex4(p)) ids.emplace_back(Hex4(v), Hex4(p));
  }
  return ids;
}

#if !defined(_WIN32)
// Writes `text` as `target` through a temporary file in the same folder, renamed into place.
int WriteReplacing(const std::string& dir, const std::string& name, const std::string& text) {
  // The temporary file sits in the target folder so the rename replaces the target in one step.
  std::string temp = (fs::path(dir) / ("." + name + ".XXXXXX")).string();
  CFd f(::mkstemp(temp.data()));
  if (f.fd < 0) return errno;
  // mkstemp creates the file with mode 0600; the rule must be world-readable.
  bool ok = ::fchmod(f.fd, 0644) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(f.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, so the loop cannot spin.
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(f.fd) == 0;
  // errno is saved before Close, which may change it; a failed Close still fails the write.
  int saved = errno;
  ok = f.Close() && ok;
  if (ok && ::rename(temp.c_str(), (fs::path(dir) / name).c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (ok) return 0;
  ::unlink(temp.c_str());
  return saved != 0 ? saved : EIO;
}
#endif

// udev's tellers: reload, then re-trigger only the probe's ids. False when udev could not be told.
bool TellUdev(const UdevSettings& settings, const std::vector<UsbId>& ids) {
  // Every command runs even after one fails; the result is true only if all exit with 0. The id
  // (0x12ab, 0x0034) adds --attr-match=idVendor=12ab and --attr-match=idProduct=0034.
  bool ok = RunProgram(settings.reloadCommand) == 0;
  for (const UsbId& id : ids) {
    std::vector<std::string> argv = settings.triggerCommand;
    argv.push_back(Format("--attr-match=idVendor=%04x", id.first));
    argv.push_back(Format("--attr-match=idProduct=%04x", id.second));
    ok = RunProgram(argv) == 0 && ok;
  }
  return ok;
}

}  // namespace

// Lines break at \n, \r or NUL, and a \r\n pair counts as one break, so error numbers match what
// an editor shows. Leading blanks are trimmed before lines are joined.
bool ParseUdevRules(const std::string& text, std::vector<UdevRule>& rules, std::string& error) {
  rules.clear();
  std::string line;  // the logical line, continuations joined
  bool continued = false;
  int number = 0, first = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // The explicit length of 3 keeps the NUL as a separator.
    size_t end = text.find_first_of(std::string_view("\n\r\0", 3), pos);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(pos, end - pos);
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;
    ++number;
    const size_t start = raw.find_first_not_of(" \t");
    raw.erase(0, start == std::string::npos ? raw.size() : start);
    // udev drops a comment before it looks for a trailing backslash, inside a continuation too.
    if (!raw.empty() && raw[0] == '#') continue;
    if (!continued) first = number;
    line += raw;
    // The backslash is dropped and the next physical line is appended with no space between them.
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      continued = true;
      continue;
    }
    continued = false;
    if (line.find_first_not_of(" \t") != std::string::npos) {
      UdevRule rule;
      if (!ParseLine(line, rule)) {
        error = "line " + std::to_string(first) + ": not a rule: " + line;
        return false;
      }
      rules.push_back(std::move(rule));
    }
    line.clear();
  }
  return true;
}

// A rule counts when it matches both ids with "==" (ATTR or ATTRS) and adds or sets TAG to
// uaccess. Its other keys are ignored, a later id key overrides an earlier one, and duplicate ids
// are kept.
std::vector<UsbId> UaccessIds(const std::vector<UdevRule>& rules) {
  std::vector<UsbId> ids;
  for (const UdevRule& rule : rules) {
    std::string vendor, product;
    bool tagged = false;
    for (const UdevKey& k : rule) {
      if ((k.key == "ATTR{idVendor}" || k.key == "ATTRS{idVendor}") && k.op == "==") vendor = k.value;
      if ((k.key == "ATTR{idProduct}" || k.key == "ATTRS{idProduct}") && k.op == "==") product = k.value;
      if (k.key == "TAG" && (k.op == "+=" || k.op == "=") && k.value == "uaccess") tagged = true;
    }
    if (tagged && IsHex4(vendor) && IsHex4(product)) ids.emplace_back(Hex4(vendor), Hex4(product));
  }
  return ids;
}

// Items are separated by commas, semicolons, spaces or tabs; empty items are skipped. Each item
// must be vvvv:pppp, so "12ab:0034, 12ab:0034" gives one id. More than kMaxRuleIds distinct ids,
// or none at all, gives false.
bool ParseRuleIds(const std::string& list, std::vector<UsbId>& ids) {
  ids.clear();
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t end = list.find_first_of(",; \t", pos);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    if (item.size() != 9 || item[4] != ':' || !IsHex4(item.substr(0, 4)) || !IsHex4(item.substr(5)))
      return false;
    const UsbId id{Hex4(item.substr(0, 4)), Hex4(item.substr(5))};
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    if (ids.size() > kMaxRuleIds) return false;
  }
  return !ids.empty();
}

std::string FormatRuleId(const UsbId& id) { return Format("%04x:%04x", id.first, id.second); }

// The same ids in the same order always give the same text, which Install compares byte for byte
// with the package and with the installed rule.
std::string GenerateUdevRule(const std::vector<UsbId>& ids) {
  std::string text =
      "# Quorvane probe: the user at the seat (uaccess) and members of group plugdev (benches reached over\n"
      "# SSH) may open it without root. Shipped as /usr/lib/udev/rules.d/70-quorvane.rules, or written by "
      "the\n"
      "# driver installer into /etc/udev/rules.d; before 73-seat-late.rules, which turns the tag into "
      "access.\n";
  for (const UsbId& id : ids) {
    text += Format(
        "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"%04x\", "
        "ATTR{idProduct}==\"%04x\", "
        "TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"\n",
        id.first, id.second);
  }
  return text;
}

UdevSettings SystemUdevSettings(const std::string& helperProgram, const std::string& probeUsbIds) {
  UdevSettings s;
  s.helperProgram = helperProgram;
  s.probeUsbIds = probeUsbIds;
#if !defined(_WIN32)
  // Privileged only when the effective uid is 0; on Windows the field keeps its default.
  s.privileged = ::geteuid() == 0;
#endif
  return s;
}

// Searches PATH and waits for the child, retrying when interrupted. Returns its exit status, or -1
// when the spawn or the wait fails, the child dies by a signal, or the platform is Windows.
int RunProgram(const std::vector<std::string>& argv) {
#if defined(_WIN32)
  (void)argv;
  return -1;
#else
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers; the strings live in argv until the child is spawned.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

InstallOutcome ApplyUdevRules(const UdevSettings& settings, const std::vector<UsbId>& ids) {
  InstallOutcome out;
  // Refused before anything is written: no ids, too many ids, or a packaged rule already in place.
  if (ids.empty() || ids.size() > kMaxRuleIds) return {kResultInvalidData};
  if (Exists(settings.packagedRule)) return {kResultAlreadyExists};
#if defined(_WIN32)
  return {kResultNotSupported};
#else
  std::error_code ec;
  // A failure to create the folder is left for WriteReplacing to report.
  fs::create_directories(settings.rulesDir, ec);
  if (const int error = WriteReplacing(settings.rulesDir, settings.installedName, GenerateUdevRule(ids)))
    return {ErrnoResult(error)};
  // Legacy names are removed only after the new rule is written; failures to remove them are
  // ignored.
  for (const std::string& old : settings.legacyNames) ::unlink((fs::path(settings.rulesDir) / old).c_str());
  // The rule is in place; if udev cannot be told now, the probe takes it when plugged in again.
  out.replugNeeded = !TellUdev(settings, ids);
  return out;
#endif
}

InstallOutcome RemoveUdevRules(const UdevSettings& settings) {
  InstallOutcome out{kResultFileNotFound};
#if defined(_WIN32)
  (void)settings;
  return {kResultNotSupported};
#else
  std::vector<std::string> names{settings.installedName};
  names.insert(names.end(), settings.legacyNames.begin(), settings.legacyNames.end());
  // Tries every name. Success needs at least one removal, and missing files are skipped. Any other
  // error returns at once, possibly after earlier names were already deleted.
  for (const std::string& name : names) {
    if (::unlink((fs::path(settings.rulesDir) / name).c_str()) == 0)
      out.result = kResultSuccess;
    else if (errno != ENOENT)
      return {ErrnoResult(errno)};
  }
  if (out.result == kResultSuccess) {
    // The reload's exit status is not checked.
    RunProgram(settings.reloadCommand);
    out.replugNeeded = true;  // access already given lasts until the probe is unplugged
  }
  return out;
#endif
}

// Success gives 0, or 1 when a replug is needed. Listed errors pass through as their own numbers
// (2, 3, 5, 13, 29, 183), which fit an exit status; any other code collapses to 29.
int HelperExitCode(const InstallOutcome& outcome) {
  switch (outcome.result) {
    case kResultSuccess:
      return outcome.replugNeeded ? 1 : 0;
    case kResultFileNotFound:
    case kResultPathNotFound:
    case kResultAccessDenied:
    case kResultInvalidData:
    case kResultWriteFault:
    case kResultAlreadyExists:
      return static_cast<int>(outcome.result);
    default:
      return kResultWriteFault;
  }
}

InstallOutcome OutcomeOfHelperExit(int exitCode) {
  switch (exitCode) {
    case 0:
      return {kResultSuccess};
    case 1:
      return {kResultSuccess, false, true};
    case 126:  // pkexec: the authentication was dismissed
    case 127:  // pkexec: not authorised
      return {kResultAccessDenied};
    case -1:
      return {kResultNotSupported};  // no way to gain the rights
    default:
      // Other exit codes are taken as result codes unchanged: 29 gives write fault.
      return {static_cast<uint32_t>(exitCode)};
  }
}

InstallOutcome CUdevInstallBackend::AsRoot(const std::vector<std::string>& helperArgs,
                                           const std::function<InstallOutcome()>& inProcess) {
  // With root the work runs in this process. Otherwise the helper runs as elevateCommand, then the
  // helper, then the arguments, such as --apply-udev-rules 12ab:0034.
  if (settings.privileged) return inProcess();
  if (settings.helperProgram.empty()) return {kResultNotSupported};
  std::vector<std::string> argv = settings.elevateCommand;
  argv.push_back(settings.helperProgram);
  argv.insert(argv.end(), helperArgs.begin(), helperArgs.end());
  return OutcomeOfHelperExit(RunProgram(argv));
}

InstallOutcome CUdevInstallBackend::Install(const std::string& path, unsigned flags) {
  std::vector<UsbId> ids;
  if (!ParseRuleIds(settings.probeUsbIds, ids)) return {kResultInvalidData};
  const std::string rule = GenerateUdevRule(ids);

  // The package is only compared with, never installed: a regular file of a bounded size.
  std::string package;
  if (const int error = ReadBounded(path, kMaxPackageBytes, package)) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // A missing file whose folder is also missing gives PathNotFound, otherwise FileNotFound; both
    // make RunInstall retry under "driver/". Other read errors give access denied for EACCES and
    // invalid data otherwise, for instance a file that is too large or not regular.
    if (error == ENOENT || error == ENOTDIR)
      return {!parent.empty() && !fs::is_directory(parent, ec) ? kResultPathNotFound : kResultFileNotFound};
    return {error == EACCES ? kResultAccessDenied : kResultInvalidData};
  }
  const bool differs = package != rule;

  InstallOutcome out;
  if (Exists(settings.packagedRule)) {
    out.result = kResultAlreadyExists;  // the distribution's package grants the access
  } else {
    const fs::path installed = fs::path(settings.rulesDir) / settings.installedName;
    std::string current;
    const bool present = Exists(installed.string());
    // An installed rule that cannot be read counts as different from the generated one.
    const bool same = present && ReadBounded(installed, kMaxPackageBytes, current) == 0 && current == rule;
    // Same rule without Repair: already installed. Different rule without Repair or Force: kept,
    // reported as kResultNoMoreItems. Otherwise it is written, so Force rewrites only a differing
    // rule, while Repair rewrites either.
    if (same && !(flags & kInstallRepair)) {
      out.result = kResultAlreadyExists;
    } else if (present && !same && !(flags & (kInstallRepair | kInstallForce))) {
      out.result = kResultNoMoreItems;
    } else {
      std::vector<std::string> args{"--apply-udev-rules"};
      for (const UsbId& id : ids) args.push_back(FormatRuleId(id));
      out = AsRoot(args, [&] { return ApplyUdevRules(settings, ids); });
      if (out.result == kResultSuccess) {
        const auto present = PresentDevices(settings.usbDevicesDir);
        const bool plugged = std::any_of(ids.begin(), ids.end(), [&](const UsbId& id) {
          return std::find(present.begin(), present.end(), id) != present.end();
        });
        // Only the result is replaced, so replugNeeded from the write is kept. When none of the
        // ids is plugged in, the result becomes kResultNoDeviceInstance.
        if (!plugged) out.result = kResultNoDeviceInstance;
      }
    }
  }
  out.packageDiffers = differs;
  return out;
}

InstallOutcome CUdevInstallBackend::Remove() {
  std::vector<std::string> names{settings.installedName};
  names.insert(names.end(), settings.legacyNames.begin(), settings.legacyNames.end());
  const bool any = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return Exists((fs::path(settings.rulesDir) / name).string());
  });
  // Existence is checked without elevation, so when nothing is installed the elevate command never
  // runs.
  if (!any) return {kResultFileNotFound};
  return AsRoot({"--remove-udev-rules"}, [&] { return RemoveUdevRules(settings); });
}

bool IsDeviceRuleInstalled(const std::string& probeUsbIds, const UdevSettings& settings) {
  const auto ids = ParseUsbIds(probeUsbIds);
  // No ids at all means false, never a vacuous true.
  if (ids.empty()) return false;
  std::set<UsbId> granted;
  std::error_code ec;
  for (const std::string& dir : settings.checkedRulesDirs) {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".rules") continue;
      std::string text, error;
      std::vector<UdevRule> rules;
      // A file that cannot be read or parsed is skipped whole.
      if (ReadBounded(it->path(), kMaxSystemRulesBytes, text) != 0 || !ParseUdevRules(text, rules, error))
        continue;
      for (const UsbId& id : UaccessIds(rules)) granted.insert(id);
    }
    // The error is cleared, so a missing folder does not stop the scan of the next one.
    ec.clear();
  }
  // Each id may be granted by a different file or folder.
  return std::all_of(ids.begin(), ids.end(), [&](const UsbId& id) { return granted.count(id) != 0; });
}

}  // namespace qv::driver
