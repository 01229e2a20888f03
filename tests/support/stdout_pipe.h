// What the process writes to its standard output, read back through a pipe:
// file descriptor 1 is the pipe's write end while the capture lasts, and a
// thread drains it so that no amount of output can block the writer.
#ifndef TESTS_SUPPORT_STDOUT_PIPE_H
#define TESTS_SUPPORT_STDOUT_PIPE_H

#include <string>
#include <thread>

namespace testing_support {

class StdoutPipe {
public:
    StdoutPipe();
    ~StdoutPipe();
    StdoutPipe(const StdoutPipe&) = delete;
    StdoutPipe& operator=(const StdoutPipe&) = delete;
    // Flushes stdout, gives file descriptor 1 back and returns every byte written meanwhile.
    std::string finish();

private:
    int saved_ = -1;
    int read_end_ = -1;
    bool finished_ = false;
    std::string bytes_;
    std::thread reader_;
};

}  // namespace testing_support

#endif
