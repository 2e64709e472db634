#include "dissect/page_scans.h"

#include <functional>
#include <optional>
#include <vector>

#include "core/app_log.h"
#include "core/side_by_side.h"
#include "dissect/found_links.h"
#include "dissect/image_extractor.h"
#include "dissect/link_extractor.h"

namespace kestrum {

ContentScanResult RunPageScans(Context& ctx, TextPane& source, ItemList& links, ItemList& images,
                               std::string_view source_text, const std::string& page_file,
                               std::string_view page_address, PageScanChoices choices) {
  // The page's links are found once for the marks, the list and the executables scan. Their
  // duplicate test goes on beside the search for the content scan's markers.
  const bool apart = source_text.size() >= kSideBySideFrom;
  std::optional<FoundLinks> found;
  ContentMarkers markers;
  {
    LinkCandidates candidates = choices.links || choices.executables ? FindAllLinks(source_text) : LinkCandidates();
    const auto find_markers = [&] {
      if (choices.executables) markers = FindContentMarkers(source_text);
    };
    const auto test_duplicates = [&] { found.emplace(std::move(candidates)); };
    if (apart) {
      RunSideBySide(find_markers, test_duplicates);
    } else {
      find_markers();
      test_duplicates();
    }
  }
  if (choices.links) {
    // The marks are worked out beside the writing of the list's log lines and applied before the
    // list is filled: nothing in between reads or changes the pane, the log lines keep their
    // order, and the search's tables are gone before the list takes its memory.
    WriteLog(ctx, kScanningSourceLogLine);
    WriteLog(ctx, "Extracting contents ....");
    std::vector<TextFormatRun> marks;
    std::function<void()> find_marks = [&] { marks = LinkHighlightRuns(*found, source_text); };
    if (!apart) {
      find_marks();
      find_marks = nullptr;
    }
    ExtractLinks(ctx, links, *found, find_marks, [&] {
      if (!marks.empty()) source.applyFormats(marks);
      std::vector<TextFormatRun>().swap(marks);
    });
  }
  if (choices.images) {
    WriteLog(ctx, "Extracting images ....");
    ExtractImages(ctx, images, page_file, page_address);
  }
  if (!choices.executables) return {};
  return RunContentScan(ctx, source, links, source_text, &*found, &markers);
}

}  // namespace kestrum
