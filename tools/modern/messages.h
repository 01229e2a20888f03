// Messages of the modern programs, one line each on standard error:
//   "<program>: <file>: <what>: <reason>"   a failure with a file
//   "<program>: <file>: <what>"             where there is no more to say
//   "<program>: <problem>; see '<program> --help'"   a usage error
// The reason of a system failure is the system's own text for its errno.
// Every message is one line: control characters in it (a line break in a
// file name) are written as escapes, "\n", "\r", "\t" or "\xHH".
#ifndef TOOLS_MODERN_MESSAGES_H
#define TOOLS_MODERN_MESSAGES_H

#include <cstdint>
#include <string>

namespace modern {

// `text` with its control characters written as escapes, as messages
// show them: "pic\n0005.png" becomes "pic\\n0005.png".
std::string escaped(const std::string& text);

// "1 picture", "0 pictures", "2 pictures": `n` with the word for its number.
std::string counted(uint64_t n, const char* one, const char* many);

// "<program>: <file>: <what>", then ": <reason>" when `reason` is not empty.
void report(const std::string& program, const std::string& file, const std::string& what,
            const std::string& reason = std::string());

// The reason said wherever memory ran out, in every message that says it.
constexpr const char* kOutOfMemory = "out of memory";

// report() with kOutOfMemory as the reason: what could not be done for want
// of memory. The one place a caught std::bad_alloc (or a NoMemory result)
// becomes a message.
void report_out_of_memory(const std::string& program, const std::string& file, const std::string& what);

// report() with the system's text for `error` (an errno value) as the
// reason; for ENOMEM "out of memory".
void report_system(const std::string& program, const std::string& file, const std::string& what, int error);

// The reason said for a regular file that read on past the `length` bytes
// its size gave (read_whole_file_within's 5): one still being written, or a
// system file whose size reads as 0 and that never ends.
std::string unsteady_size(int64_t length);

// "<program>: <text>" on standard error, the closing line that says what a
// run did: one line, its control characters escaped as a message's are.
void say(const std::string& program, const std::string& text);

// "<program>: <problem>; see '<program> --help'". `problem` is put on one
// line: line breaks in it become spaces.
void report_usage(const std::string& program, const std::string& problem);

}  // namespace modern

#endif
