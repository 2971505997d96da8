#pragma once
// One command's options, read by cxxopts. The command declares its options (each with its help text) and
// keeps its own checks of the values; this wrapper adds --help, and turns the parser's findings into the
// command's own one-line errors: an option given last without its value, an unknown option, and the
// arguments that are not options, in the order given.
#include <cxxopts.hpp>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "core/capture/capture_store.h"
#include "core/capture/packet_decoder.h"
#include "core/tools/message_filter.h"

namespace qv::cli {

using qv::CMessageSelection;

class CCommandOptions {
 public:
  // `usage` is the command's usage line as the command list shows it.
  CCommandOptions(const std::string& command, const std::string& usage, const std::string& summary);

  cxxopts::OptionAdder Add() { return options.add_options(); }

  // The error line (without "quorvane-cli: ") for an option given last without its value, and for an
  // argument that starts with '-' but names no option.
  std::function<std::string(const std::string& option)> missingValue;
  std::function<std::string(const std::string& argument)> unknownOption;

  // False when the command should return `exitCode` at once: 0 after --help, 1 after a usage error (printed).
  bool Parse(const Args& args, int& exitCode);

  bool Has(const std::string& name) const { return result.count(name) != 0; }
  size_t Count(const std::string& name) const { return result.count(name); }
  std::string Value(const std::string& name) const { return result[name].as<std::string>(); }
  // The arguments that are not options, in order.
  const std::vector<std::string>& Positional() const { return positional; }

 private:
  std::string command;
  std::string usage;
  std::string summary;
  cxxopts::Options options;
  cxxopts::ParseResult result;
  std::vector<std::string> positional;
};

// A string option for Add(): `--name VALUE`.
inline std::shared_ptr<cxxopts::Value> Text() { return cxxopts::value<std::string>(); }

// The options that choose which decoded messages a command writes, shared by the commands that write
// messages: --filter EXPR, --from and --to (a time such as 1.5s, 200ms, 1500us, or a message number),
// -c/--count N. Their values are read with ReadMessageSelection; false with one error line's text.
// `withRange` false: --filter and -c only (a command with a range of its own).
void AddMessageSelectionOptions(CCommandOptions& o, bool withRange = true);
bool ReadMessageSelection(const CCommandOptions& o, CMessageSelection& selection, std::string& error,
                          bool withRange = true);
// The help text of the filter language, for `help decode`.
extern const char kFilterHelp[];
// The options every command that decodes a record file takes, declared here once: --memory-limit MB and
// --tolerant.
void AddDecodeOptions(CCommandOptions& o);
// How they ask runs to be read.
qv::DecodeOptions DecodeOptionsOf(const CCommandOptions& o);
// The store limits they ask for; false after a usage error line, with `exitCode` set.
bool DecodeLimits(const CCommandOptions& o, StoreLimits& limits, int& exitCode);

}  // namespace qv::cli
