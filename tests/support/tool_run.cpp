/*
 * Runs a program in a child process and collects its output, error text, exit code or signal and
 * peak memory, in temporary folders that delete themselves. run_tool prepares pipes, limits and
 * user between fork and exec; the parent then drains both outputs while a thread feeds the input,
 * and reaps the child once both pipes have ended. With PIXDUMP_TEST_WINDOWS_BUILD set, run_tool
 * starts the Windows build under Wine instead and turns its line ends into Unix ones.
 */
#include "tests/support/tool_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// A variable that is set but empty counts as not set.
const char* windows_build()
{
    const char* dir = getenv("PIXDUMP_TEST_WINDOWS_BUILD");
    return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

// The Windows build keeps tool T at tools/T/T.exe.
std::string windows_exe(const std::string& exe)
{
    // With no slash find_last_of gives npos, and npos + 1 is 0, so the whole string is the name.
    // Call this only when windows_build() is not null.
    const std::string name = exe.substr(exe.find_last_of('/') + 1);
    return std::string(windows_build()) + "/tools/" + name + "/" + name + ".exe";
}

}  // namespace

std::string with_unix_newlines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a carriage return right before a newline is dropped: "a\r\r\nb" becomes "a\r\nb",
        // and a lone one stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

std::string run_and_interrupt(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                              int delay_ms)
{
    // Standard error goes to an unnamed file, which a pipe's limit cannot stop.
    FILE* err = tmpfile();
    if (err == nullptr)
        throw std::runtime_error("tmpfile");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        // The child leaves through _exit, so that it neither flushes its copy of the tests' stdio
        // buffers nor runs their exit handlers. As the folder changes before execv, a relative exe
        // would be looked up from cwd.
        if (chdir(cwd.c_str()) != 0 || dup2(fileno(err), 2) < 0)
            _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    // A program that has already ended stays a zombie until waitpid, so its pid cannot have passed
    // to another process.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string text;
    // The child wrote through the same open file, which moved the shared position to the end.
    rewind(err);
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, err)) > 0;)
        text.append(buffer, got);
    fclose(err);
    return text;
}

long baseline_peak_kib(const std::string& exe)
{
    TempDir dir;
    return run_tool(exe, {"--version"}, dir.path()).peak_memory_kib;
}

bool running_windows_tools()
{
    return windows_build() != nullptr;
}

RunOptions within_memory(unsigned long bytes)
{
    RunOptions options;
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves far more address space than a test would allow, so under it no
    // limit is set.
    options.memory_limit = bytes;
#else
    (void)bytes;
#endif
    return options;
}

// Throws when a pipe or the fork fails. Failures in the child show only as exit codes: 126 when it
// cannot change user, 127 when the folder or the program cannot be opened.
ToolRun run_tool(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                 const RunOptions& options)
{
    const bool wine = running_windows_tools();
    std::string program = wine ? windows_exe(exe) : exe;
    // The user nobody may not reach the build folder: it runs a copy of the
    // program from a folder of its own that everyone may read.
    const bool drop_root = options.unprivileged && geteuid() == 0;
    std::unique_ptr<TempDir> copy_dir;
    if (drop_root) {
        copy_dir = std::make_unique<TempDir>();
        // mkdtemp makes a folder that only its owner can enter, and the copied bytes carry no
        // execute permission, so both modes are set. copy_dir lives until the function returns,
        // after the program has ended.
        chmod(copy_dir->path().c_str(), 0755);
        const std::string copy = copy_dir->file(program.substr(program.find_last_of('/') + 1));
        copy_dir->write(copy.substr(copy.find_last_of('/') + 1), pixfmt::read_file(program));
        chmod(copy.c_str(), 0755);
        program = copy;
    }
    int pipefd[2];
    int errfd[2];
    int inputfd[2] = {-1, -1};
    if (pipe(pipefd) != 0 || pipe(errfd) != 0 || (options.standard_input && pipe(inputfd) != 0))
        throw std::runtime_error("pipe");
    // Closed before the fork, so that no process holds the read end and the program's writes to
    // standard output fail.
    if (options.output_closed)
        close(pipefd[0]);
    // A program that does not read all its input closes the pipe: writing
    // the rest must fail here, not end the tests.
    if (options.standard_input)
        signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        // The program starts with the signals as a shell would give them.
        signal(SIGPIPE, SIG_DFL);
        // Ignored signals and the blocked mask both survive exec, so each has to be reset here.
        sigset_t signals;
        sigemptyset(&signals);
        sigprocmask(SIG_SETMASK, &signals, nullptr);
        dup2(pipefd[1], STDOUT_FILENO);
        if (options.output_full) {
            const int full = open("/dev/full", O_WRONLY);
            if (full >= 0) {
                dup2(full, STDOUT_FILENO);
                close(full);
            }
        }
        if (!options.output_closed)
            close(pipefd[0]);
        close(pipefd[1]);
        dup2(errfd[1], STDERR_FILENO);
        close(errfd[0]);
        close(errfd[1]);
        if (options.memory_limit != 0) {
            const rlimit limit = {options.memory_limit, options.memory_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.file_size_limit != 0) {
            // By default SIGXFSZ would kill the program at the limit. Ignored, which exec keeps,
            // it lets the write fail with an error the program can report.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {options.file_size_limit, options.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.standard_input) {
            dup2(inputfd[0], STDIN_FILENO);
            close(inputfd[0]);
            // If the child kept this write end, the program would hold its own input open and
            // never see its end.
            close(inputfd[1]);
        } else {
            // A program that reads without being given input gets end of file at once and does not
            // wait on a terminal.
            const int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0)
                dup2(devnull, STDIN_FILENO);
        }
        if (drop_root) {
            const gid_t nobody = 65534;
            // The user changes last, since without root the groups could no longer be changed.
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(126);
        }
        // This runs after the change of user, so an unprivileged run needs a cwd that nobody may
        // enter.
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        static char wine_name[] = "wine";
        if (wine)
            argv.push_back(wine_name);
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (wine)
            execvp("wine", argv.data());
        else
            execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held these write ends, the pipes would never report their end and the loop
    // below would not finish.
    close(pipefd[1]);
    close(errfd[1]);
    // The input is written beside the reading of the output, so that
    // neither pipe can fill while the other waits.
    std::thread feeder;
    if (options.standard_input) {
        close(inputfd[0]);
        // The thread refers to the caller's bytes, so it has to be joined before run_tool returns.
        feeder = std::thread([fd = inputfd[1], &bytes = *options.standard_input] {
            for (size_t done = 0; done < bytes.size();) {
                // A write may take only part of the bytes, and it fails once the program has
                // closed its input.
                const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
                if (put <= 0)
                    break;
                done += size_t(put);
            }
            close(fd);
        });
    }
    ToolRun run;
    // Both output pipes at once, so that a program that fills one is never stuck.
    pollfd fds[2] = {{options.output_closed ? -1 : pipefd[0], POLLIN, 0}, {errfd[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_pipes = options.output_closed ? 1 : 2;
    char block[65536];
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.wait_bound_seconds);
    bool killed = false;
    while (open_pipes > 0) {
        // -1 waits without limit. With a bound of 5 seconds and 1.2 gone, the wait is 3800 ms.
        // After the kill it is -1 again, to drain what is left until the pipes close.
        int wait_ms = -1;
        if (options.wait_bound_seconds != 0 && !killed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                kill(pid, SIGKILL);
                killed = true;
            } else {
                wait_ms = int(left.count());
            }
        }
        // After a timeout or an interrupted wait the loop starts over, and the deadline is checked
        // there.
        if (poll(fds, 2, wait_ms) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: the end of a pipe may come as POLLHUP alone, and
            // the read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = read(fds[i].fd, block, sizeof block);
            if (got > 0) {
                sinks[i]->append(block, size_t(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child alone, where getrusage would give the peak over all
    // children so far. Linux counts ru_maxrss in KiB.
    wait4(pid, &status, 0, &usage);
    run.peak_memory_kib = usage.ru_maxrss;
    if (feeder.joinable())
        feeder.join();
    // A program killed at the deadline gives exit_code -1 and signal 9; one that exits by itself
    // gives signal 0.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (wine) {
        run.out = with_unix_newlines(run.out);
        run.err = with_unix_newlines(run.err);
    }
    return run;
}

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pixdump-test-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so the path is valid only after this call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

namespace {
void remove_tree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string full = path + "/" + name;
            struct stat st;
            // lstat does not follow links, so a link to a folder is unlinked and the folder behind
            // it is left alone. The chmod lets a folder whose permissions a test took away be
            // emptied.
            if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                chmod(full.c_str(), 0700);
                remove_tree(full);
            } else {
                unlink(full.c_str());
            }
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}
}  // namespace

TempDir::~TempDir()
{
    chmod(path_.c_str(), 0700);
    remove_tree(path_);
}

namespace {
// Names are relative to root, such as "dir/pair.tab". Folders are not listed themselves, so an
// empty one goes unnoticed, while a link counts as a file even if its target is gone.
void list_files(const std::string& root, const std::string& prefix, std::set<std::string>& names)
{
    if (DIR* dir = opendir((root + "/" + prefix).c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string relative = prefix.empty() ? name : prefix + "/" + name;
            struct stat st;
            if (lstat((root + "/" + relative).c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                list_files(root, relative, names);
            else
                names.insert(relative);
        }
        closedir(dir);
    }
}
}  // namespace

std::set<std::string> TempDir::files() const
{
    std::set<std::string> names;
    list_files(path_, "", names);
    return names;
}

// For "a/b/c.tab" this makes "a", then "a/b"; mkdir's failure on a folder that already exists is
// ignored.
void TempDir::write(const std::string& name, const pixfmt::Bytes& bytes) const
{
    // Parent folders of a name such as "dir/pair.tab" are made as needed.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        mkdir(file(name.substr(0, slash)).c_str(), 0700);
    pixfmt::write_file(file(name), bytes);
}

void TempDir::write(const std::map<std::string, pixfmt::Bytes>& files) const
{
    for (const auto& [name, bytes] : files)
        write(name, bytes);
}

void TempDir::write_sparse(const std::string& name, int64_t size) const
{
    const int fd = open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + file(name));
    // Growing an empty file this way leaves a hole that reads as zeros, so a huge size costs
    // almost no disk where the file system supports holes. Unlike write, this makes no parent
    // folders.
    const bool sized = ftruncate(fd, off_t(size)) == 0;
    close(fd);
    if (!sized)
        throw std::runtime_error("cannot make " + file(name) + " " + std::to_string(size) + " bytes long");
}

std::set<std::string> bmp_names(std::initializer_list<int> numbers)
{
    std::set<std::string> names;
    for (int n : numbers) {
        char name[32];
        // Numbers are padded to four digits, so 7 gives "pic0007.bmp"; longer ones keep all their
        // digits, and any int fits the buffer.
        snprintf(name, sizeof name, "pic%04d.bmp", n);
        names.insert(name);
    }
    return names;
}

}  // namespace testing_support
