/*
 * Checks that RunPageScans, which runs the page scans side by side, ends with the same log lines,
 * source formats and selection, link and image items, counts and desktop messages as
 * HighlightLinks, ExtractLinks, ExtractImages and RunContentScan called one after another on one
 * FoundLinks. A second test checks that with empty options the run leaves nothing behind. Each run
 * gets its own Dissected, so the two share no program, desktop, panes or page file.
 */
#include "dissect/page_scans.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/memory_views.h"
#include "core/recording_desktop.h"
#include "dissect/image_extractor.h"
#include "dissect/link_extractor.h"
#include "scan_test_support.h"
#include "support/temp_folder.h"

namespace kestrum {
namespace {

using testing::LoggedMessages;
using testing::TestProgram;

// A page large enough for its links to be found and marked in halves at once, with every kind
// of finding: frames, a refresh tag, script redirects, executables, images, links in two cases.
std::string BusyPage() {
  std::string page = "<html><body>\r\n<iframe src=\"http://hidden.example/f.htm\" width=1 height=1></iframe>\r\n";
  // Grows the page to at least size_t{600} << 10 = 614400 bytes; i % 997 makes site names repeat,
  // so equal links turn up many times.
  for (int i = 0; page.size() < (size_t{600} << 10); ++i) {
    const std::string n = std::to_string(i % 997);
    page += "<a href=\"http://site" + n + ".example/p" + n + ".htm\">HTTP://SITE" + n + ".EXAMPLE/P" + n + ".HTM</a> ";
    page += "<img src=\"pic" + std::to_string(i % 13) + ".gif\"> ";
    // Executable links come at i = 0, 101, 202 and so on, so even a short page has one.
    if (i % 101 == 0) page += "<a href=\"http://dl.example/setup" + n + ".exe\"><b>setup" + n + ".exe</b></a>\r\n";
    // A script redirect comes at i = 0, 211, 422 and so on.
    if (i % 211 == 0) page += "<script>window.location='http://away.example/'</script>\r\n";
  }
  return page + "<meta http-equiv=\"refresh\" content=\"0;URL=http://Next.example/\">\r\n</body></html>";
}

struct Dissected {
  TestProgram program;
  ScriptedDesktop desktop;
  MemoryTextPane source;
  MemoryItemList links, images;
  ContentScanResult result;
  std::string page_file;

  explicit Dissected(const std::string& page) {
    // Messages the scans show go to this desktop, where the tests compare them.
    program.ctx.desktop = &desktop;
    source.setText(page);
    page_file = program.storage() + "/page.htm";
    // Both runs also get the page as a file path, so it is written out next to the program's
    // storage.
    std::ofstream(page_file, std::ios::binary) << page;
  }
};

TEST(RunPageScans, SameLogListsMarksAndNotesAsTheScansOneAfterAnother) {
  const std::string page = BusyPage();
  const std::string address = "http://www.example.com/shop/index.html";
  Dissected together(page), in_turn(page);
  together.result = RunPageScans(together.program.ctx, together.source, together.links, together.images, page,
                                 together.page_file, address, {true, true, true});

  // The Dissect command's scans as they ran before any of them went on beside another.
  const FoundLinks found(page);
  HighlightLinks(in_turn.program.ctx, in_turn.source, found);
  WriteLog(in_turn.program.ctx, "Extracting contents ....");
  ExtractLinks(in_turn.program.ctx, in_turn.links, found);
  WriteLog(in_turn.program.ctx, "Extracting images ....");
  ExtractImages(in_turn.program.ctx, in_turn.images, in_turn.page_file, address);
  // Passing &found lets the content scan reuse the links already found instead of finding them
  // again.
  in_turn.result = RunContentScan(in_turn.program.ctx, in_turn.source, in_turn.links, page, &found);

  // Scan times in the log may differ by a hundredth of a second.
  auto without_times = [](std::vector<std::string> lines) {
    // rfind at position 0 tests for the prefix, so only the timing line is made uniform.
    for (auto& line : lines)
      if (line.rfind("Scan completed in:", 0) == 0) line = "Scan completed in:";
    return lines;
  };
  EXPECT_EQ(without_times(LoggedMessages(together.program.ctx)), without_times(LoggedMessages(in_turn.program.ctx)));
  EXPECT_EQ(together.source.formats(), in_turn.source.formats());
  EXPECT_EQ(together.source.selectionStart(), in_turn.source.selectionStart());
  EXPECT_EQ(together.source.selectionLength(), in_turn.source.selectionLength());
  EXPECT_EQ(together.links.items(), in_turn.links.items());
  EXPECT_EQ(together.images.items(), in_turn.images.items());
  EXPECT_EQ(together.result.iframes, in_turn.result.iframes);
  EXPECT_EQ(together.result.scripts, in_turn.result.scripts);
  EXPECT_EQ(together.result.executables, in_turn.result.executables);
  // Asserted first, so the indexed loop below stays in range.
  ASSERT_EQ(together.desktop.messages.size(), in_turn.desktop.messages.size());
  for (size_t i = 0; i < in_turn.desktop.messages.size(); ++i)
    EXPECT_EQ(together.desktop.messages[i].text, in_turn.desktop.messages[i].text);
  // Without these, two empty results would also compare equal.
  EXPECT_GT(together.result.executables, 0);
  EXPECT_GT(together.images.count(), 0u);
}

TEST(RunPageScans, WhatIsSwitchedOffLeavesNoTrace) {
  const std::string page = BusyPage();
  Dissected off(page);
  // With empty options {} the run must record no count, format, item or message.
  const ContentScanResult result =
      RunPageScans(off.program.ctx, off.source, off.links, off.images, page, off.page_file, "http://x.example/", {});
  EXPECT_EQ(result.iframes + result.scripts + result.executables, 0);
  EXPECT_TRUE(off.source.formats().empty());
  EXPECT_EQ(off.links.count(), 0u);
  EXPECT_EQ(off.images.count(), 0u);
  EXPECT_TRUE(off.desktop.messages.empty());
}

}  // namespace
}  // namespace kestrum
