/*
 * Writes the programs' messages to standard error, one line each. report, say and report_usage put
 * the whole text together, pass it through escaped and write it with one fputs; report_system and
 * report_out_of_memory only choose the reason and go through report.
 */
#include "tools/modern/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modern {

std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; unsigned, they pass through and UTF-8 text stays readable.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            // High half first: byte 0x1b becomes \x1b.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::string counted(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string unsteady_size(int64_t length)
{
    // A negative length is told as 0 bytes, since the cast alone would make it a huge number.
    return "it holds more than the " + counted(uint64_t(length < 0 ? 0 : length), "byte", "bytes") +
           " its size says (a file still being written, or no stored file); read a copy once it is whole";
}

void report_out_of_memory(const std::string& program, const std::string& file, const std::string& what)
{
    report(program, file, what, kOutOfMemory);
}

void report(const std::string& program, const std::string& file, const std::string& what, const std::string& reason)
{
    std::string line = program + ": " + file + ": " + what;
    if (!reason.empty())
        line += ": " + reason;
    // The line's own newline is added after escaping, which would otherwise turn it into a visible
    // \n.
    line = escaped(line) + '\n';
    fputs(line.c_str(), stderr);
}

void say(const std::string& program, const std::string& text)
{
    const std::string line = escaped(program + ": " + text) + '\n';
    fputs(line.c_str(), stderr);
}

void report_system(const std::string& program, const std::string& file, const std::string& what, int error)
{
    // The system's text for ENOMEM ("Cannot allocate memory") reads as a
    // fault of the file, and ESPIPE's ("Illegal seek") says nothing to a
    // user who named a pipe; every program says them the same plain way.
    report(program, file, what,
           error == ENOMEM   ? kOutOfMemory
           : error == ESPIPE ? "not a regular file"
                             : strerror(error));
}

void report_usage(const std::string& program, const std::string& problem)
{
    std::string text = problem;
    // Trailing breaks and spaces go so that "; see" follows the text directly. Breaks inside
    // become spaces before escaped can spell them out as \n.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    const std::string line = escaped(program + ": " + text + "; see '" + program + " --help'") + "\n";
    fputs(line.c_str(), stderr);
}

}  // namespace modern
