#include "core/driver/udev_rules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "core/settings/usb_ids.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace qv::driver {

namespace fs = std::filesystem;

namespace {

bool ReadText(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

// One rule line: KEY OP "value", separated by commas.
bool ParseLine(const std::string& line, UdevRule& rule) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= line.size()) return !rule.empty();
    UdevKey k;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
      k.key += line[i++];
    if (k.key.empty()) return false;
    if (i < line.size() && line[i] == '{') {
      const size_t close = line.find('}', i);
      if (close == std::string::npos) return false;
      k.key += line.substr(i, close + 1 - i);
      i = close + 1;
    }
    skipBlanks();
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
      if (line[i] != ',') return false;
      ++i;
    }
  }
}

bool IsHex4(const std::string& s) {
  return s.size() == 4 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

uint32_t ErrnoResult(int error) {
  return error == EACCES || error == EPERM || error == EROFS ? kResultAccessDenied : kResultWriteFault;
}

std::vector<std::pair<uint16_t, uint16_t>> PresentDevices(const std::string& usbDevicesDir) {
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  std::error_code ec;
  for (fs::directory_iterator it(usbDevicesDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string v, p;
    if (!ReadText(it->path() / "idVendor", v) || !ReadText(it->path() / "idProduct", p)) continue;
    const auto parsed = ParseUsbIds(v.substr(0, 4) + ":" + p.substr(0, 4));
    if (!parsed.empty()) ids.push_back(parsed[0]);
  }
  return ids;
}

}  // namespace

bool ParseUdevRules(const std::string& text, std::vector<UdevRule>& rules, std::string& error) {
  rules.clear();
  std::istringstream in(text);
  std::string raw, line;
  int number = 0, first = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (line.empty()) first = number;
    if (!raw.empty() && raw.back() == '\\') {
      line += raw.substr(0, raw.size() - 1);
      continue;
    }
    line += raw;
    const size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line[start] != '#') {
      UdevRule rule;
      if (!ParseLine(line, rule)) {
        error = "line " + std::to_string(first) + ": not a rule: " + line.substr(start);
        return false;
      }
      rules.push_back(std::move(rule));
    }
    line.clear();
  }
  return true;
}

std::vector<std::pair<uint16_t, uint16_t>> UaccessIds(const std::vector<UdevRule>& rules) {
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  for (const UdevRule& rule : rules) {
    std::string vendor, product;
    bool tagged = false;
    for (const UdevKey& k : rule) {
      if ((k.key == "ATTR{idVendor}" || k.key == "ATTRS{idVendor}") && k.op == "==") vendor = k.value;
      if ((k.key == "ATTR{idProduct}" || k.key == "ATTRS{idProduct}") && k.op == "==") product = k.value;
      if (k.key == "TAG" && (k.op == "+=" || k.op == "=") && k.value == "uaccess") tagged = true;
    }
    if (tagged && IsHex4(vendor) && IsHex4(product)) {
      const auto parsed = ParseUsbIds(vendor + ":" + product);
      ids.insert(ids.end(), parsed.begin(), parsed.end());
    }
  }
  return ids;
}

bool CheckPackageRules(const std::string& text, std::string& error) {
  std::vector<UdevRule> rules;
  if (!ParseUdevRules(text, rules, error)) return false;
  for (const UdevRule& rule : rules) {
    for (const UdevKey& k : rule) {
      const bool match = k.op == "==" || k.op == "!=";
      const bool matchKey = k.key == "SUBSYSTEM" || k.key == "ACTION" || k.key.rfind("ENV{", 0) == 0 ||
                            k.key.rfind("ATTR{", 0) == 0 || k.key.rfind("ATTRS{", 0) == 0;
      const bool tag = k.key == "TAG" && k.op == "+=" && k.value == "uaccess";
      if (!(matchKey && match) && !tag) {
        error = "the rules may only match devices and tag them \"uaccess\", not " + k.key + k.op + "\"" +
                k.value + "\"";
        return false;
      }
    }
  }
  if (UaccessIds(rules).empty()) {
    error = "the rules grant no device";
    return false;
  }
  return true;
}

UdevSettings SystemUdevSettings(const std::string& helperProgram) {
  UdevSettings s;
  s.helperProgram = helperProgram;
#if !defined(_WIN32)
  s.privileged = ::geteuid() == 0;
#endif
  return s;
}

int RunProgram(const std::vector<std::string>& argv) {
#if defined(_WIN32)
  (void)argv;
  return -1;
#else
  if (argv.empty()) return -1;
  std::vector<char*> args;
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

InstallOutcome ApplyUdevRules(const UdevSettings& settings, const std::string& packagePath) {
  std::string text, error;
  if (!ReadText(packagePath, text))
    return {errno == ENOENT ? kResultFileNotFound : kResultAccessDenied, false};
  if (!CheckPackageRules(text, error)) return {kResultInvalidData, false};
#if defined(_WIN32)
  (void)settings;
  return {kResultNotSupported, false};
#else
  std::error_code ec;
  fs::create_directories(settings.rulesDir, ec);
  const std::string target = (fs::path(settings.rulesDir) / settings.installedName).string();
  std::string temp = (fs::path(settings.rulesDir) / ("." + settings.installedName + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return {ErrnoResult(errno), false};
  bool ok = ::fchmod(fd, 0644) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return {ErrnoResult(saved), false};
  }
  // The rule is in place; if udev cannot be told now, it applies from the next start.
  InstallOutcome out;
  out.rebootNeeded = RunProgram(settings.reloadCommand) != 0 || RunProgram(settings.triggerCommand) != 0;
  return out;
#endif
}

int HelperExitCode(const InstallOutcome& outcome) {
  switch (outcome.result) {
    case kResultSuccess:
      return outcome.rebootNeeded ? 1 : 0;
    case kResultFileNotFound:
    case kResultPathNotFound:
    case kResultAccessDenied:
    case kResultInvalidData:
    case kResultWriteFault:
      return static_cast<int>(outcome.result);
    default:
      return kResultWriteFault;
  }
}

InstallOutcome OutcomeOfHelperExit(int exitCode) {
  switch (exitCode) {
    case 0:
      return {kResultSuccess, false};
    case 1:
      return {kResultSuccess, true};
    case 126:  // pkexec: the authentication was dismissed
    case 127:  // pkexec: not authorised
      return {kResultAccessDenied, false};
    case -1:
      return {kResultNotSupported, false};  // no way to gain the rights
    default:
      return {static_cast<uint32_t>(exitCode), false};
  }
}

InstallOutcome CUdevInstallBackend::Install(const std::string& path, unsigned flags) {
  std::error_code ec;
  const fs::path package(path);
  if (!fs::is_regular_file(package, ec)) {
    const fs::path parent = package.parent_path();
    return {!parent.empty() && !fs::is_directory(parent, ec) ? kResultPathNotFound : kResultFileNotFound,
            false};
  }
  std::string text, error;
  if (!ReadText(package, text)) return {kResultAccessDenied, false};
  if (!CheckPackageRules(text, error)) return {kResultInvalidData, false};

  const fs::path installed = fs::path(settings.rulesDir) / settings.installedName;
  std::string current;
  if (fs::exists(installed, ec) && ReadText(installed, current)) {
    if (current == text && !(flags & kInstallRepair)) return {kResultAlreadyExists, false};
    if (current != text && !(flags & (kInstallRepair | kInstallForce))) return {kResultNoMoreItems, false};
  }

  const std::string absolute = fs::absolute(package, ec).lexically_normal().string();
  InstallOutcome out;
  if (settings.privileged) {
    out = ApplyUdevRules(settings, absolute);
  } else if (settings.helperProgram.empty()) {
    out = {kResultNotSupported, false};
  } else {
    std::vector<std::string> argv = settings.elevateCommand;
    argv.insert(argv.end(), {settings.helperProgram, "--apply-udev-rules", absolute});
    out = OutcomeOfHelperExit(RunProgram(argv));
  }
  if (out.result != kResultSuccess) return out;

  std::vector<UdevRule> rules;
  ParseUdevRules(text, rules, error);
  const auto wanted = settings.probeUsbIds.empty() ? UaccessIds(rules) : ParseUsbIds(settings.probeUsbIds);
  const auto present = PresentDevices(settings.usbDevicesDir);
  const bool plugged = std::any_of(wanted.begin(), wanted.end(), [&](const auto& id) {
    return std::find(present.begin(), present.end(), id) != present.end();
  });
  if (!plugged) out.result = kResultNoDeviceInstance;
  return out;
}

bool IsDeviceRuleInstalled(const std::string& probeUsbIds, const UdevSettings& settings) {
  const auto ids = ParseUsbIds(probeUsbIds);
  if (ids.empty()) return false;
  std::set<std::pair<uint16_t, uint16_t>> granted;
  std::error_code ec;
  for (const std::string& dir : settings.checkedRulesDirs) {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".rules") continue;
      std::string text, error;
      std::vector<UdevRule> rules;
      if (!ReadText(it->path(), text) || !ParseUdevRules(text, rules, error)) continue;
      for (const auto& id : UaccessIds(rules)) granted.insert(id);
    }
    ec.clear();
  }
  return std::all_of(ids.begin(), ids.end(), [&](const auto& id) { return granted.count(id) != 0; });
}

}  // namespace qv::driver
