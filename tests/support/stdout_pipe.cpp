/*
 * Swaps descriptor 1 for a pipe and lets a thread collect what arrives until finish() puts the old
 * descriptor back.
 */
#include "tests/support/stdout_pipe.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace testing_support {

StdoutPipe::StdoutPipe()
{
    int fds[2];
    // Text buffered before the capture must go to the old output.
    fflush(stdout);
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    saved_ = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    // Descriptor 1 stays as this process's one write end; another left open would keep join() in
    // finish() waiting for ever.
    close(fds[1]);
    read_end_ = fds[0];
    reader_ = std::thread([this] {
        char block[4096];
        ssize_t got = 0;
        while ((got = read(read_end_, block, sizeof block)) > 0)
            bytes_.append(block, size_t(got));
    });
}

std::string StdoutPipe::finish()
{
    if (!finished_) {
        finished_ = true;
        fflush(stdout);
        // The last write end closes: the reader meets the end of the pipe.
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        reader_.join();
        close(read_end_);
    }
    return bytes_;
}

StdoutPipe::~StdoutPipe()
{
    finish();
}

}  // namespace testing_support
