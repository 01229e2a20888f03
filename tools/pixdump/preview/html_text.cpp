/*
 * Appends text to a caller's string byte by byte, either with HTML's special characters turned
 * into entities or percent-encoded for a link. What the string already holds is kept.
 */
#include "tools/pixdump/preview/html_text.h"

namespace preview {

void append_escaped(std::string* out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            *out += "&amp;";
            break;
        case '<':
            *out += "&lt;";
            break;
        case '>':
            *out += "&gt;";
            break;
        case '"':
            *out += "&quot;";
            break;
        case '\'':
            *out += "&#39;";
            break;
        default:
            *out += c;
        }
    }
}

void append_url(std::string* out, const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    // Unsigned, so that a byte above 127 shifts to an index of 8 to 15, not a negative one: 0xE9
    // becomes %E9.
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/') {
            *out += char(c);
        } else {
            *out += '%';
            *out += hex[c >> 4];
            *out += hex[c & 15];
        }
    }
}

}  // namespace preview
