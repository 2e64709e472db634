/*
 * Runs the Dissect command. It checks the connection, gives the address a scheme if it lacks one,
 * clears the image and link lists and sends the query. It then replaces the Braxel, MDL and
 * PhishTank placeholders in the source pane with verdict lines, or "Not Checked" when a setting is
 * off. Unless output goes to a file, it runs the page scans and fills the Scripts and iFrames
 * placeholders with their counts. Finally it restores the caption; the Braxel lookup also colours
 * the address box by the listed class.
 */
#include "dissect/dissect_command.h"

#include <optional>

#include "core/app_log.h"
#include "core/identity.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/storage.h"
#include "core/text.h"
#include "dissect/content_scanner.h"
#include "dissect/page_scans.h"
#include "dissect/query_pipeline.h"
#include "dissect/reputation_lookups.h"
#include "net/http_client.h"
#include "net/url.h"

namespace kestrum {
namespace {

constexpr Rgb kLightOrange{255, 192, 128};
constexpr Rgb kYellow{255, 255, 0};

// Replaces every occurrence of a placeholder in the pane, keeping the colouring around it.
void ReplaceInPane(TextPane& pane, std::string_view placeholder, std::string_view replacement) {
  // The next search starts past the inserted text, so a replacement that contains the placeholder
  // is not replaced again. For example, a hit at 10 with a 20-byte replacement resumes at 30.
  size_t from = 0;
  for (;;) {
    const size_t hit = pane.find(placeholder, from, true);
    if (hit == kNotFound) return;
    pane.select(hit, placeholder.size());
    pane.replaceSelection(replacement);
    from = hit + replacement.size();
  }
}

// Both a missing answer and a Not Listed answer reset the box to white on black. A Listed answer
// without a class leaves the box's colours as they stand.
std::string BraxelLine(Context& ctx, MainView& window, const std::string& host) {
  window.setCaption("Obtaining Braxel status for: " + ctx.current_host);
  const std::string answer = GetBraxelStatus(ctx, host, JoinPath(GetTempFolder(ctx), "braxel.txt"));
  const BraxelVerdict verdict = ParseBraxelAnswer(answer);
  if (answer == kUnknownVerdict) {
    // No answer is no verdict: the box shows no colour for it, not even a previous run's.
    window.setAddressColors(kWhite, kBlack);
    return "Braxel Status: Unknown";
  }
  if (verdict.status != "Listed") {
    window.setAddressColors(kWhite, kBlack);
    return "Braxel Status: Not Listed";
  }
  if (verdict.category.empty()) return "Braxel Status: Listed [ Class Not Returned ]";
  const AddressColors colors = BraxelClassColors(verdict.category);
  window.setAddressColors(colors.background, colors.text);
  return "Braxel Status: Listed [ Class: " + verdict.category + " ]";
}

}  // namespace

// "Listed||ATS||x" gives status "Listed" and category "ATS". An answer without "||" is the whole
// status, with an empty category.
BraxelVerdict ParseBraxelAnswer(std::string_view answer) {
  if (!Contains(answer, "||")) return {std::string(answer), ""};
  return {std::string(Before(answer, "||")), std::string(Before(After(answer, "||"), "||"))};
}

AddressColors BraxelClassColors(std::string_view category) {
  // Upper-casing makes the class test ignore letter case, so "ats" gives yellow on black. Any
  // class not named here gives red on white.
  const std::string upper = ToUpperAnsi(category);
  if (upper == "NOT SPECIFIED") return {kLightOrange, kWhite};
  if (upper == "ATS" || upper == "GRM" || upper == "HFS") return {kYellow, kBlack};
  return {kRed, kWhite};
}

std::string VerdictLine(std::string_view name, std::string_view answer) {
  // Any answer other than "Listed" or the unknown verdict reads as Not Listed.
  const char* verdict = answer == "Listed" ? "Listed" : answer == kUnknownVerdict ? kUnknownVerdict : "Not Listed";
  return std::string(name) + " Status: " + verdict;
}

QueryOutcome RunDissect(Context& ctx) {
  MainView& window = *ctx.window;
  if (!IsTheInternetAlive(ctx)) {
    if (ctx.desktop)
      ctx.desktop->showMessage("Please connect to the internet first", kProgramTitle, MessageIcon::Information,
                               MessageButtons::Ok);
    return QueryOutcome::FetchFailed;
  }
  if (!Contains(window.addressText(), "://")) window.setAddressText("http://" + window.addressText());

  window.images().clear();
  window.links().clear();
  window.images().setSorted(false);
  window.links().setSorted(false);

  // The lookups below overwrite the caption; it is put back at the end.
  const std::string saved_caption = window.caption();
  window.headers().setText("");

  const QueryOutcome outcome = SendQuery(ctx, window.addressText());
  const std::string host = GetHostFromURL(ctx, window.addressText());
  TextPane& source = window.source();

  if (SettingIsOn(ctx, "Settings", "chkBraxel", "0"))
    ReplaceInPane(source, kBraxelPlaceholder, BraxelLine(ctx, window, host));
  else
    ReplaceInPane(source, kBraxelPlaceholder, "Braxel Status: Not Checked");

  if (SettingIsOn(ctx, "Settings", "chkMDL", "0")) {
    window.setCaption("Obtaining MDL status for: " + ctx.current_host);
    ReplaceInPane(source, kMdlPlaceholder,
                  VerdictLine("MDL", GetMDLStatus(ctx, host, JoinPath(GetTempFolder(ctx), "braxel.txt"))));
  } else {
    ReplaceInPane(source, kMdlPlaceholder, "MDL Status: Not Checked");
  }

  if (SettingIsOn(ctx, "Settings", "chkPhishTank", "0")) {
    window.setCaption("Obtaining PhishTank status for: " + ctx.current_host);
    ReplaceInPane(source, kPhishTankPlaceholder,
                  VerdictLine("PhishTank", GetPhishTankStatus(ctx, JoinPath(GetTempFolder(ctx), "phishtank.txt"),
                                                              window.addressText())));
  } else {
    ReplaceInPane(source, kPhishTankPlaceholder, "PhishTank Status: Not Checked");
  }

  // The memory pane lends its text: the scans below change only its looks, never its text.
  std::string source_copy;
  // All three lists' lines are in place by now, so the scans and their counts see the final text.
  const std::string_view source_text = source.textIn(source_copy);
  ContentScanResult counts;
  // When output goes to a file, no scan runs and both counts stay 0.
  if (!ctx.output_to_file) {
    window.setCaption("Blacklists checked, scanning for malicious content");
    if (ctx.desktop) ctx.desktop->processEvents();
    std::string exe_scan = ReadSetting(ctx, "Automation", "chkAutoScanExes", "");
    // An empty setting turns the executable scan on and stores that choice, so later runs read
    // "1".
    if (exe_scan.empty()) {
      exe_scan = "1";
      WriteSetting(ctx, "Automation", "chkAutoScanExes", "1");
    }
    PageScanChoices choices;
    choices.links = SettingIsOn(ctx, "Automation", "chkAutoScanLinks", "0");
    choices.images = SettingIsOn(ctx, "Automation", "chkAutoScanImages", "0");
    choices.executables = exe_scan == "1";
    // The scans leave the text as it is.
    counts = RunPageScans(ctx, source, window.links(), window.images(), source_text, ctx.saved_page_file,
                          window.addressText(), choices);
  }

  // These placeholders are filled after the scans, which leave the pane's text unchanged.
  ReplaceInPane(source, kScriptsPlaceholder, "Scripts: " + std::to_string(counts.scripts));
  ReplaceInPane(source, kIFramesPlaceholder, "iFrames: " + std::to_string(counts.iframes));
  window.setCaption(saved_caption);
  return outcome;
}

}  // namespace kestrum
