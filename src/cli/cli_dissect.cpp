/*
 * Runs the command-line dissect: it parses the options, gathers addresses from the command line
 * and from an input file or standard input, and builds one program context with read-only settings
 * and a scripted desktop for start-up questions. Each address then goes through RunDissect with
 * its own DissectRun, whose window, desktop, fetch facts and lookup answers are bound into the
 * shared context for that address and unbound afterwards. Every run's report is written to the
 * destination at once, as text sections, indented JSON (an array when there are several addresses)
 * or JSON lines. The exit status is that of the first address that failed, unless storage or the
 * output fails, which ends the command at once.
 */
#include "cli/cli_dissect.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "cli/cli_output.h"
#include "cli/dissect_options.h"
#include "cli/json_report.h"
#include "cli/report_destination.h"
#include "core/context.h"
#include "core/exit_codes.h"
#include "core/recording_desktop.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/text.h"
#include "decode/char_table.h"
#include "dissect/dissect_command.h"
#include "dissect/unattended.h"
#include "net/net_block.h"
#include "net/system_resolver.h"
#include "runtime/huge_page_new.h"

namespace kestrum::cli {
namespace {

// Printed whenever ctx.quit_requested is set, after start-up or after any address, just before
// returning kExitStorageUnusable.
constexpr const char* kLogUnusable =
    "kestrum-cli: the log file cannot be created and logging may not be switched off\n";

// Sections go to the destination one by one, so the report never holds a second copy of the page.

bool PrintSection(const ReportWriter& write, const std::string& title, const std::string& body) {
  // A body already ending in a newline gets one more, any other body two, so a body ends with a
  // blank line; for example "abc\n" and "abc" both end as "abc\n\n".
  const bool ended = !body.empty() && body.back() == '\n';
  return write("==== " + title + " ====\n") && write(body) && write(ended ? "\n" : "\n\n");
}

// The same for a body of engine text as large as the page, escaped and written a piece at a time.
bool PrintTextSection(const ReportWriter& write, const std::string& title, std::string_view text) {
  // Holds the last byte after escaping, not the raw last byte, so a page ending in CR LF (written
  // as LF) counts as ending in a line break; empty text leaves '\0' and gets two newlines.
  char last = '\0';
  const auto write_piece = [&](std::string_view piece) {
    if (!piece.empty()) last = piece.back();
    return write(piece);
  };
  return write("==== " + title + " ====\n") && WriteForTerminal(text, write_piece) &&
         write(last == '\n' ? "\n" : "\n\n");
}

// A list section, an item a line, written a piece at a time.
bool PrintListSection(const ReportWriter& write, const std::string& title, const MemoryItemList& items) {
  // Lines are gathered into pieces of about 1 MiB before each write, so a long list is neither
  // written an item at a time nor held whole.
  constexpr size_t kPiece = size_t{1} << 20;
  std::string piece;
  if (!write("==== " + title + " ====\n")) return false;
  for (size_t i = 0; i < items.count(); ++i) {
    AppendForTerminal(piece, items.view(i));
    piece += '\n';
    if (piece.size() >= kPiece) {
      if (!write(piece)) return false;
      piece.clear();
    }
  }
  // The remaining piece is written even when empty; a list with items ends with one extra newline
  // after its last line, an empty list with two after the header.
  return write(piece) && write(items.count() > 0 ? "\n" : "\n\n");
}

// The source with its findings in colour, for a terminal that shows colour.
std::string ColouredSource(const TextPane& source) {
  std::string copy;
  const std::string_view text = source.textIn(copy);
  std::string out;
  size_t pos = 0;
  // Runs are taken in the order formats() gives them, each preceded by the plain text since the
  // previous run's end; they must come in ascending order without overlap. Example: run {start 4,
  // length 3, colour 255,0,0, bold} over "abc defg" gives "abc ",
  // "\x1b[1;38;2;255;0;0mdef\x1b[0m", then "g".
  for (const auto& run : source.formats()) {
    out += ForTerminal(text.substr(pos, run.start - pos));
    out += "\x1b[" + std::string(run.bold ? "1;" : "") + "38;2;" + std::to_string(run.color.r) + ";" +
           std::to_string(run.color.g) + ";" + std::to_string(run.color.b) + "m";
    out += ForTerminal(text.substr(run.start, run.length)) + "\x1b[0m";
    pos = run.start + run.length;
  }
  // std::min keeps the start within the text, since substr throws for a start beyond the end.
  return out + ForTerminal(text.substr(std::min(pos, text.size())));
}

bool TerminalShowsColour(const ReportDestination& destination) {
  const char* no_color = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  // Colour only for a terminal destination, with NO_COLOR unset or empty and TERM not "dumb".
  return destination.toTerminal() && !(no_color && *no_color) && !(term && std::string(term) == "dumb");
}

std::string FetchSummary(const DissectRun& run) {
  const FetchFacts& f = run.facts;
  // A page that did not arrive gets one failure line and nothing else.
  if (!PageArrived(run)) return "failed: " + FailureText(run) + "\n";
  std::string text = "HTTP " + std::to_string(f.http_status) + " from " + ForTerminal(f.final_url) + "\n";
  for (const auto& hop : f.redirects)
    text += "  redirected by " + std::to_string(hop.status) + " to " + ForTerminal(hop.location) + "\n";
  text += "connected to " + f.primary_ip + " port " + std::to_string(f.primary_port) + ", " + f.method + ", " +
          std::to_string(f.body_bytes) + " bytes, sha256 " + f.sha256 + "\n";
  // The certificate line appears when the certificate was checked or an error was recorded.
  if (f.certificate.checked || f.certificate.error != 0)
    text += std::string("certificate ") +
            (f.certificate.verified ? "verified" : "NOT verified: " + ForTerminal(f.certificate.reason)) + "\n";
  return text;
}

// Sections go out in a fixed order and the report stops, returning false, at the first failed
// write; Net-Block appears only when it was asked for.
bool TextReport(DissectRun& run, bool colour, const ReportWriter& write) {
  MemoryMainView& window = run.window;
  if (!PrintSection(write, "Fetch", FetchSummary(run))) return false;
  {
    std::string copy;
    const bool written = colour ? PrintSection(write, "Source", ColouredSource(window.source()))
                                : PrintTextSection(write, "Source", window.source().textIn(copy));
    if (!written) return false;
  }
  if (!PrintSection(write, "Headers", ForTerminal(window.headers().text()))) return false;
  if (!PrintListSection(write, "Links (" + std::to_string(window.links().count()) + ")", window.linkList()) ||
      !PrintListSection(write, "Images (" + std::to_string(window.images().count()) + ")", window.imageList()))
    return false;
  if (run.net_block_asked && !PrintSection(write, "Net-Block", ForTerminal(window.netBlock().text()))) return false;
  std::string messages;
  for (const auto& m : run.desktop.messages) {
    messages += "[" + std::string(MessageIconName(m.icon)) + "] " + ForTerminal(m.text) + "\n";
    // Only yes/no questions show an answer, and any answer but Yes prints as No.
    if (m.buttons == MessageButtons::YesNo || m.buttons == MessageButtons::YesNoCancel)
      messages += std::string("  -> answered ") + (m.answer == MessageAnswer::Yes ? "Yes" : "No") + "\n";
  }
  if (!PrintSection(write, "Messages", messages)) return false;
  return PrintSection(
      write, "Address colours",
      "background " + ColorText(window.addressBackground()) + ", text " + ColorText(window.addressForeground()));
}

// One address through the same command as the window's Dissect button.
void DissectOne(Context& ctx, const DissectOptions& options, DissectRun& run) {
  // Any question asked during this run gets Yes with answer_yes and No otherwise, as its fallback
  // answer.
  run.desktop.fallback_answer = options.answer_yes ? MessageAnswer::Yes : MessageAnswer::No;
  ctx.window = &run.window;
  ctx.desktop = &run.desktop;
  // The text report shows SHA-256 alone; the JSON report all three fingerprints.
  run.facts.all_fingerprints = options.format != ReportFormat::Text;
  ctx.page_fetch_facts = &run.facts;
  ctx.lookup_answers = &run.lookup_answers;
  // Cleared so that the previous address's host and saved file are not seen by this run.
  ctx.current_host.clear();
  ctx.saved_page_file.clear();

  run.window.setAddressText(FromTerminal(run.address));
  run.outcome = RunDissect(ctx);
  // Copied out of the context before the next address clears it.
  run.saved_page_file = ctx.saved_page_file;
  // The lookup runs only for a page that arrived and when no quit was requested, while
  // net_block_asked follows the option alone, so the report still holds a Net-Block section when
  // the lookup was skipped.
  if (options.net_block && PageArrived(run) && !ctx.quit_requested) RunNetBlockLookup(ctx);
  run.net_block_asked = options.net_block;

  // These point into the run, which is freed after its report, so the context must not keep them.
  ctx.page_fetch_facts = nullptr;
  ctx.lookup_answers = nullptr;
  ctx.window = nullptr;
  ctx.desktop = nullptr;
}

// Addresses from the command line, then from -i: one a line, blank lines and "#" lines skipped.
bool CollectAddresses(const DissectOptions& options, std::vector<std::string>& addresses) {
  // Command-line addresses come first; "-" reads standard input, and a file that cannot be opened
  // makes the function return false.
  addresses = options.addresses;
  if (options.input_file.empty()) return true;
  std::ifstream file;
  if (options.input_file != "-") {
    file.open(options.input_file, std::ios::binary);
    if (!file) return false;
  }
  std::istream& in = options.input_file == "-" ? std::cin : file;
  for (std::string line; std::getline(in, line);) {
    // Lines are trimmed before the tests, so a line such as "  # note" is skipped as well.
    const std::string address(TrimBlank(line));
    if (!address.empty() && address[0] != '#') addresses.push_back(address);
  }
  return true;
}

void ApplyRunSettings(Context& ctx, const DissectOptions& options) {
  // A later override for the same section and key replaces an earlier one.
  for (const auto& s : options.settings) ctx.setting_overrides[SettingOverrideKey(s.section, s.key)] = s.value;
  if (options.no_log) ctx.logging_off_for_session = true;
}

}  // namespace

int RunDissectCommand(const char* argv0, const std::vector<std::string>& args) {
  DissectOptions options;
  std::string error;
  if (!ParseDissectOptions(args, options, error)) {
    std::fprintf(stderr, "kestrum-cli: dissect: %s (try kestrum-cli dissect --help)\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(DissectHelpText(), stdout);
    // Help succeeds only if standard output can be flushed without error.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitSuccess : kExitOutputNotWritable;
  }
  std::vector<std::string> addresses;
  if (!CollectAddresses(options, addresses)) {
    std::fprintf(stderr, "kestrum-cli: dissect: cannot read %s\n", options.input_file.c_str());
    return kExitUsage;
  }
  // Freed buffers are worth keeping only for a page still to come.
  runtime::KeepFreedBlocks(addresses.size() > 1);
  ReportDestination destination(options.output_file);
  if (!destination.open()) {
    std::fprintf(stderr, "kestrum-cli: cannot write %s\n", options.output_file.c_str());
    return kExitOutputNotWritable;
  }

  Context ctx = MakeProgramContext(argv0);
  SystemResolver resolver;
  ctx.resolver = &resolver;
  ctx.unattended = true;
  // A terminal run leaves cfg.ini as it found it: a missing setting simply reads as its default.
  ctx.settings_read_only = true;
  ApplyRunSettings(ctx, options);
  // Start-up asks its own questions (an unusable log folder); their notices go to standard error.
  ScriptedDesktop startup_desktop;
  startup_desktop.fallback_answer = options.answer_yes ? MessageAnswer::Yes : MessageAnswer::No;
  ctx.desktop = &startup_desktop;
  // The character table is written only when storage could be prepared.
  RunEarlyStartup(ctx);
  if (PrepareStorage(ctx)) WriteCharTable(ctx);
  // Unbound because each address installs its own run's desktop; start-up messages are then
  // printed, escaped, to standard error.
  ctx.desktop = nullptr;
  for (const auto& m : startup_desktop.messages) std::fprintf(stderr, "kestrum-cli: %s\n", ForTerminal(m.text).c_str());
  if (ctx.quit_requested) {
    std::fprintf(stderr, "%s", kLogUnusable);
    return kExitStorageUnusable;
  }
  LoadProxyEntry(ctx);
  // A proxy named on the command line must be the entry LoadProxyEntry chose, compared in engine
  // text; anything else is a usage error.
  if (!options.proxy_name.empty() && ctx.proxy_name != FromTerminal(options.proxy_name)) {
    std::fprintf(stderr, "kestrum-cli: dissect: the proxy list has no entry named '%s'\n", options.proxy_name.c_str());
    return kExitUsage;
  }

  const bool colour = options.format == ReportFormat::Text && TerminalShowsColour(destination);
  // One JSON address is written as a bare object; only two or more are wrapped in an array.
  const bool as_array = options.format == ReportFormat::Json && addresses.size() > 1;
  int status = kExitSuccess;  // that of the first address that failed
  bool written = destination.write(as_array ? "[\n" : "");
  for (size_t i = 0; i < addresses.size() && written; ++i) {
    // A fresh run for each address, freed at the end of its iteration, so at most one page's
    // findings are held at a time.
    auto run = std::make_unique<DissectRun>();
    run->address = addresses[i];
    DissectOne(ctx, options, *run);
    if (ctx.quit_requested) {
      std::fprintf(stderr, "%s", kLogUnusable);
      return kExitStorageUnusable;
    }
    // A failed fetch still gets its report; only the first failure sets the status.
    if (!PageArrived(*run)) {
      if (status == kExitSuccess) status = ExitStatusFor(run->outcome);
      std::fprintf(stderr, "kestrum-cli: %s could not be fetched: %s\n", EscapeControls(run->address).c_str(),
                   FailureText(*run).c_str());
    }
    const ReportWriter write = [&](std::string_view bytes) { return destination.write(bytes); };
    switch (options.format) {
      case ReportFormat::JsonLines:
        written = WriteReport(*run, -1, write) && write("\n");
        break;
      case ReportFormat::Json:
        // Array entries but the last are followed by a comma.
        written = WriteReport(*run, 2, write) && write(as_array && i + 1 < addresses.size() ? ",\n" : "\n");
        break;
      case ReportFormat::Text:
        // With several addresses, each text report is headed by its escaped address.
        if (addresses.size() > 1) written = write("######## " + EscapeControls(run->address) + " ########\n\n");
        written = written && TextReport(*run, colour, write);
        break;
    }
  }
  // The closing bracket is written only if every report was written; a failing finish counts as an
  // unwritable report too.
  if (written && as_array) written = destination.write("]\n");
  if (!written || !destination.finish()) {
    std::fprintf(stderr, "kestrum-cli: the report could not be written%s%s\n",
                 options.output_file.empty() ? "" : " to ", options.output_file.c_str());
    return kExitOutputNotWritable;
  }
  return status;
}

}  // namespace kestrum::cli
