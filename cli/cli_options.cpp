/*
 * Wraps one command's cxxopts parser and declares the option groups several commands share. The
 * constructor sets up the parser with --help and default error-line makers. Parse runs the parser
 * over the arguments, with the command name as the program name, and sorts the outcome into the
 * help text, a usage error, or the list of arguments that are not options. Has, Value, Count and
 * Positional read the stored result, so they mean something only after Parse returned true. The
 * free functions declare and read the decode options (--memory-limit, --tolerant) and the message
 * selection (--filter, --from, --to, -c).
 */
#include "cli/cli_options.h"

#include <cstdio>

namespace qv::cli {

CCommandOptions::CCommandOptions(const std::string& command, const std::string& usage,
                                 const std::string& summary)
    : command(command), usage(usage), summary(summary), options("quorvane-cli " + command) {
  // Unknown options are not thrown but collected in unmatched(), where Parse reports them through
  // unknownOption in the command's own wording.
  options.allow_unrecognised_options();
  // Parse drops cxxopts' usage head and prints `usage` in its place, so nothing is added to that
  // head here.
  options.custom_help("");
  options.add_options()("h,help", "Show this help and exit");
  // Both defaults capture `this` and read `command` only when called; a command may assign its own
  // wording, as capture and decode do.
  missingValue = [this](const std::string& option) {
    return this->command + ": " + option + " needs a value";
  };
  unknownOption = [this](const std::string& arg) { return this->command + ": unknown option '" + arg + "'"; };
}

bool CCommandOptions::Parse(const Args& args, int& exitCode) {
  // argv[0] is the command name because cxxopts treats the first element as the program and skips
  // it. The pointers point into `command` and `args`, which outlive the parse call.
  std::vector<const char*> argv;
  argv.push_back(command.c_str());
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    result = options.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const cxxopts::exceptions::missing_argument&) {
    // Only the last argument can lack its value.
    exitCode = UsageError(missingValue(args.back()));
    return false;
  } catch (const cxxopts::exceptions::exception& e) {
    // Any other parser error is printed after the command's name, with exit code 1 from
    // UsageError.
    exitCode = UsageError(command + ": " + e.what());
    return false;
  }
  if (result.count("help") != 0) {
    // cxxopts' own head is a bare "Usage:" line; the usage line says more, so only its option list is kept.
    const std::string list = options.help();
    // `body` is the first blank line after the "Usage:" head, so the kept part starts with "\n\n"
    // and sets the option list apart from the summary. If no such line exists, only the usage line
    // and the summary are printed.
    const size_t body = list.find("\n\n", list.find("Usage:"));
    const std::string text = "usage: quorvane-cli " + usage + "\n\n" + summary +
                             (body == std::string::npos ? std::string() : list.substr(body));
    std::fputs(text.c_str(), stdout);
    // False with 0 tells the caller to return success at once without running the command.
    exitCode = 0;
    return false;
  }
  // Cleared so that nothing from an earlier Parse call is left in the list.
  positional.clear();
  for (const std::string& a : result.unmatched()) {
    // A lone "-" is a file name: the standard input.
    if (a.size() > 1 && a[0] == '-') {
      exitCode = UsageError(unknownOption(a));
      return false;
    }
    positional.push_back(a);
  }
  return true;
}

void AddDecodeOptions(CCommandOptions& o) {
  o.Add()("memory-limit",
          "stop decoding where the decoded messages and samples reach MB MiB (exit 5, what was decoded is "
          "kept); default: half of the machine's memory",
          Text(), "MB")("tolerant",
                        "also read runs the strict decoding rules reject; a message found so is marked "
                        "recovered");
}

qv::DecodeOptions DecodeOptionsOf(const CCommandOptions& o) {
  qv::DecodeOptions d;
  // Only `tolerant` is set; every other field keeps its default.
  d.tolerant = o.Has("tolerant");
  return d;
}

bool DecodeLimits(const CCommandOptions& o, StoreLimits& limits, int& exitCode) {
  // Without the option, `limits` keeps the defaults it already had, and this is not an error.
  if (!o.Has("memory-limit")) return true;
  long long mb = 0;
  // The accepted range is 1 to 2^30 MiB; the shift below then stays within 2^50 bytes, well inside
  // uint64_t.
  if (!ParseInt64(o.Value("memory-limit"), mb) || mb < 1 || mb > (int64_t{1} << 30)) {
    exitCode = UsageError("--memory-limit needs a number of MiB from 1");
    return false;
  }
  // MiB to bytes: for example, 512 << 20 = 536870912.
  limits.memoryBudget = static_cast<uint64_t>(mb) << 20;
  return true;
}

}  // namespace qv::cli

namespace qv::cli {

const char kFilterHelp[] =
    "Filter: words KEY=VALUE[,VALUE...], all of which a message must pass; case is ignored, a value may be "
    "quoted.\n"
    "  type=NAME,...        message types (Request, Source_Capabilities, GoodCRC, ...)\n"
    "  os=NAME,...          SOP SOP' SOP'' Hard_Reset Cable_Reset SOP'_Debug SOP''_Debug\n"
    "  sender=source|sink   role=dfp|ufp   cc=1|2\n"
    "  crc=good|bad         errors=none|crc|invalid\n"
    "  text=WORDS           some column's text contains WORDS\n"
    "Times of --from/--to are from the capture origin: 1.5s, 200ms, 1500us; a plain number is a message "
    "number.\n";

void AddMessageSelectionOptions(CCommandOptions& o, bool withRange) {
  o.Add()("filter", "write only the messages that pass EXPR (see below)", Text(), "EXPR")(
      "c,count", "write at most N messages", Text(), "N");
  // With `withRange` false, --from and --to are never declared, so giving them counts as an
  // unknown option.
  if (withRange)
    o.Add()("from", "start at this time or message number", Text(), "WHEN")(
        "to", "end at this time or message number (inclusive)", Text(), "WHEN");
}

bool ReadMessageSelection(const CCommandOptions& o, CMessageSelection& selection, std::string& error,
                          bool withRange) {
  if (o.Has("filter")) {
    CFindCriteria criteria;
    if (!ParseFilterExpression(o.Value("filter"), criteria, error)) return false;
    selection.filter = criteria;
  }
  // One loop reads both bounds; the assignment below picks `from` or `to` by the option's name.
  for (const char* name : {"from", "to"}) {
    if (!withRange || !o.Has(name)) continue;
    MessageBound bound;
    if (!ParseMessageBound(o.Value(name), bound)) {
      error = std::string("--") + name + " '" + o.Value(name) +
              "' is neither a time (1.5s, 200ms, 1500us) nor a message number";
      return false;
    }
    (std::string(name) == "from" ? selection.from : selection.to) = bound;
  }
  if (o.Has("count")) {
    long long n = 0;
    // 0 is accepted as a count; negative values and text that is not a number are refused.
    if (!ParseInt64(o.Value("count"), n) || n < 0) {
      error = "--count '" + o.Value("count") + "' is not a number from 0";
      return false;
    }
    selection.count = n;
  }
  return true;
}

}  // namespace qv::cli
