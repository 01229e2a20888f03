#include "tools/modern/messages.h"

#include <cstdio>
#include <cstring>

namespace modern {

std::string counted(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void report(const std::string& program, const std::string& file, const std::string& what, const std::string& reason)
{
    std::string line = program + ": " + file + ": " + what;
    if (!reason.empty())
        line += ": " + reason;
    line += '\n';
    fputs(line.c_str(), stderr);
}

void report_system(const std::string& program, const std::string& file, const std::string& what, int error)
{
    report(program, file, what, strerror(error));
}

void report_usage(const std::string& program, const std::string& problem)
{
    std::string text = problem;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    const std::string line = program + ": " + text + "; see '" + program + " --help'\n";
    fputs(line.c_str(), stderr);
}

}  // namespace modern
