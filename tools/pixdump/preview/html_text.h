// Text put into the gallery page: escaped for HTML, and file names made
// into links.
#ifndef TOOLS_PIXDUMP_PREVIEW_HTML_TEXT_H
#define TOOLS_PIXDUMP_PREVIEW_HTML_TEXT_H

#include <string>

namespace preview {

// `text` with & < > " ' as entities, for element text and quoted attributes.
void append_escaped(std::string* out, const std::string& text);

// A file name as a link: every byte outside the unreserved ones and '/' is
// percent-encoded, so names with '#', '?' or spaces still find their file.
void append_url(std::string* out, const std::string& name);

}  // namespace preview

#endif
