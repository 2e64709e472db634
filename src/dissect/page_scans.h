#pragma once
// The Dissect command's scans of a page shown in the source pane: link marks, the links list, the
// images list and the content scan, with their log lines in the command's order.
#include <string>
#include <string_view>

#include "core/seams.h"
#include "dissect/content_scanner.h"

namespace kestrum {

struct PageScanChoices {
  bool links = false;        // link marks and the links list
  bool images = false;       // the images list, read from the saved page file
  bool executables = false;  // the content scan, executables included
};

// `source_text` is the pane's text. Work that only reads the text goes on beside the work that
// writes the log and fills the lists; the pane and the lists are touched from this thread only.
ContentScanResult RunPageScans(Context& ctx, TextPane& source, ItemList& links, ItemList& images,
                               std::string_view source_text, const std::string& page_file,
                               std::string_view page_address, PageScanChoices choices);

}  // namespace kestrum
