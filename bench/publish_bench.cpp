// How a new file reaches its name, timed: 10,000 files of 5.4 KB (the size
// of an extracted picture) into a fresh folder, by each way the output
// writer could take, the bare system calls beside the writer's own modes.
// Then the same files made by two threads: side by side, and one creating
// the names in order while the other fills them (extract's writers).
// Rounds run interleaved, so that the disk's moods fall on every way alike.
//   publish_bench <work folder> [rounds] [files]
// Prints, per way, the fastest and the median round in seconds and the
// median against an exclusive create.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/output_file.h"

namespace {

constexpr size_t kFileSize = 5400;

using Way = std::function<bool(const std::string& folder, size_t files, const std::vector<unsigned char>& bytes)>;

// Index 42 gives folder/pic00042.png. The padding is a minimum width, so an index above 99999 just
// makes a longer name, and 32 chars hold even a 20-digit one.
std::string name_in(const std::string& folder, size_t i)
{
    char name[32];
    snprintf(name, sizeof name, "/pic%05zu.png", i);
    return folder + name;
}

// One write call must take the whole buffer: a short count fails just as an error does, and
// nothing is retried.
bool write_all(int fd, const std::vector<unsigned char>& bytes)
{
    return write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

// O_EXCL makes open fail on a name that already exists, so this way works only in an empty folder,
// which main makes anew before every timing.
bool exclusive_create(const std::string& folder, size_t files, const std::vector<unsigned char>& bytes)
{
    for (size_t i = 0; i < files; ++i) {
        const int fd = open(name_in(folder, i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || !write_all(fd, bytes) || close(fd) != 0)
            return false;
    }
    return true;
}

bool tmpfile_linkat(const std::string& folder, size_t files, const std::vector<unsigned char>& bytes)
{
#if defined(O_TMPFILE)
    for (size_t i = 0; i < files; ++i) {
        // The file is created in the folder's filesystem but without a name; it gets one only
        // after its bytes are written.
        const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 || !write_all(fd, bytes))
            return false;
        char from[40];
        snprintf(from, sizeof from, "/proc/self/fd/%d", fd);
        // The /proc entry is a symbolic link to the open file, so AT_SYMLINK_FOLLOW is needed to
        // link the file and not the entry. The link must come before close, since closing an
        // unnamed file discards it. An existing target name makes linkat fail.
        if (linkat(AT_FDCWD, from, AT_FDCWD, name_in(folder, i).c_str(), AT_SYMLINK_FOLLOW) != 0 || close(fd) != 0)
            return false;
    }
    return true;
#else
    (void)folder, (void)files, (void)bytes;
    return false;
#endif
}

// Shared body of the two rename ways: file 7 is written and closed as .tmp7, then rename_to(temp,
// name) moves it to pic00007.png. The temporary lies in the same folder, so the move never crosses
// a filesystem.
template <class Rename>
bool temporary_then(const std::string& folder, size_t files, const std::vector<unsigned char>& bytes, Rename rename_to)
{
    for (size_t i = 0; i < files; ++i) {
        const std::string name = name_in(folder, i);
        const std::string temp = folder + "/.tmp" + std::to_string(i);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || !write_all(fd, bytes) || close(fd) != 0 || !rename_to(temp, name))
            return false;
    }
    return true;
}

bool rename_noreplace(const std::string& folder, size_t files, const std::vector<unsigned char>& bytes)
{
#if defined(RENAME_NOREPLACE)
    return temporary_then(folder, files, bytes, [](const std::string& from, const std::string& to) {
        // With this flag the kernel refuses an existing target, so the rename is as exclusive as
        // O_EXCL.
        return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
    });
#else
    (void)folder, (void)files, (void)bytes;
    return false;
#endif
}

bool plain_rename(const std::string& folder, size_t files, const std::vector<unsigned char>& bytes)
{
    return temporary_then(folder, files, bytes, [](const std::string& from, const std::string& to) {
        // Unlike the way above, rename silently replaces a file that already has the target name.
        return rename(from.c_str(), to.c_str()) == 0;
    });
}

// Two threads side by side, each creating every other file.
bool two_creating(const std::string& folder, size_t files, const std::vector<unsigned char>& bytes)
{
    // Each thread reads and writes only its own element until the join, so no lock is needed. A
    // failure stops that half alone; the other runs to its end.
    bool ok[2] = {true, true};
    const auto half = [&](size_t first) {
        // The start index is also the thread's slot in ok: with 5 files, one thread makes 0, 2 and
        // 4, the other 1 and 3.
        for (size_t i = first; i < files && ok[first]; i += 2) {
            const int fd = open(name_in(folder, i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            ok[first] = fd >= 0 && write_all(fd, bytes) && close(fd) == 0;
        }
    };
    std::thread other(half, 1);
    half(0);
    other.join();
    return ok[0] && ok[1];
}

// One thread creates the files in order and hands them over open, a few at
// a time; another writes and closes them (as extract's writers do). With
// `writer` through the output writer, into a batch.
Way create_then_fill(bool writer)
{
    // Captured by value, because the returned function outlives this call and its parameter.
    return [=](const std::string& folder, size_t files, const std::vector<unsigned char>& bytes) {
        // A file on its way between the threads: plain mode uses fd, writer mode uses out. The
        // pointer keeps the OutputFile at one address while Made moves through the queues, and
        // makes Made move-only.
        struct Made {
            int fd = -1;
            std::unique_ptr<OutputFile> out;
        };
        OutputBatch files_made;
        std::mutex lock;
        std::condition_variable ready;
        std::deque<Made> queue;
        bool ended = false, ok = true;
        std::thread filler([&] {
            std::unique_lock<std::mutex> guard(lock);
            for (;;) {
                // The end flag alone does not stop the filler: after waking it returns only when
                // the queue is empty, so files handed over just before the end are still written.
                ready.wait(guard, [&] { return ended || !queue.empty(); });
                if (queue.empty())
                    return;
                std::deque<Made> run;
                // Takes everything queued in one swap, then writes with the lock released, so the
                // creating thread can go on handing over files meanwhile.
                run.swap(queue);
                guard.unlock();
                for (Made& made : run) {
                    const bool done = writer ? output_write(made.out.get(), bytes.data(), bytes.size()) == OUTPUT_OK &&
                                                   output_commit(made.out.get()) == OUTPUT_OK
                                             : write_all(made.fd, bytes) && close(made.fd) == 0;
                    if (!done)
                        ok = false;
                }
                guard.lock();
            }
        });
        std::deque<Made> run;
        for (size_t i = 0; i < files && ok; ++i) {
            Made made;
            if (writer) {
                made.out.reset(new OutputFile);
                if (output_open(made.out.get(), name_in(folder, i), OUTPUT_NEW_IN_PLACE, OUTPUT_WITH_OTHERS,
                                &files_made) != OUTPUT_OK)
                    ok = false;
            } else {
                made.fd = open(name_in(folder, i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                ok = made.fd >= 0;
            }
            run.push_back(std::move(made));
            // Handing over in fours takes the lock and wakes the filler once per group; the second
            // test sends the remainder, so 10 files go as 4, 4 and 2.
            if (run.size() == 4 || i + 1 == files) {
                std::lock_guard<std::mutex> guard(lock);
                for (Made& m : run)
                    queue.push_back(std::move(m));
                run.clear();
                ready.notify_one();
            }
        }
        {
            // Setting the flag under the lock keeps it from falling between the filler's test and
            // its sleep, where the wake-up would be lost and the join would wait forever.
            std::lock_guard<std::mutex> guard(lock);
            ended = true;
            ready.notify_one();
        }
        // The filler uses this function's locals by reference and commits files of the batch, so
        // it must finish before the batch is kept and the locals go.
        filler.join();
        output_batch_keep(&files_made);
        return ok;
    };
}

// Makes a timed way from one set of writer options. With batch set, all files of a round share one
// OutputBatch, kept after the last file and inside the timing; otherwise each save gets a null
// batch.
Way writer(OutputMode mode, OutputUse use, bool batch, bool mask_lstat)
{
    return [=](const std::string& folder, size_t files, const std::vector<unsigned char>& bytes) {
        OutputBatch files_made;
        for (size_t i = 0; i < files; ++i) {
            const std::string name = name_in(folder, i);
            if (save_output_file(name, bytes.data(), bytes.size(), mode, nullptr, use, batch ? &files_made : nullptr) !=
                OUTPUT_OK)
                return false;
            if (mask_lstat) {
                // extract's look for an earlier mask beside a picture that has none
                struct stat st;
                // The lookup is meant to miss: the folder is fresh and no mask is ever made, so
                // finding one counts as a failure.
                if (lstat((name + ".mask").c_str(), &st) == 0)
                    return false;
            }
        }
        output_batch_keep(&files_made);
        return true;
    };
}

// Takes a copy, so sorting leaves the caller's round order alone. Five rounds give the third
// value; an even count gives the upper of the middle two, as index 2 of 4.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: publish_bench <work folder> [rounds] [files]\n");
        return 2;
    }
    const std::string work = argv[1];
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    const size_t files = argc > 3 ? size_t(atol(argv[3])) : 10000;
    const std::vector<unsigned char> bytes(kFileSize, 0x5a);
    struct Entry {
        const char* what;
        Way way;
        std::vector<double> seconds;
    };
    // The exclusive create must stay first: the ratio column is computed against ways.front().
    std::vector<Entry> ways = {
        {"exclusive create (O_EXCL)", exclusive_create, {}},
        {"O_TMPFILE + linkat", tmpfile_linkat, {}},
        {"temporary + renameat2 NOREPLACE", rename_noreplace, {}},
        {"temporary + rename", plain_rename, {}},
        {"writer NEW_IN_PLACE, batch", writer(OUTPUT_NEW_IN_PLACE, OUTPUT_WITH_OTHERS, true, false), {}},
        {"writer NEW_IN_PLACE, batch, mask lstat", writer(OUTPUT_NEW_IN_PLACE, OUTPUT_WITH_OTHERS, true, true), {}},
        {"writer NEW (unnamed, linked)", writer(OUTPUT_NEW, OUTPUT_ALONE, false, false), {}},
        {"writer REPLACE (temporary, rename)", writer(OUTPUT_REPLACE, OUTPUT_WITH_OTHERS, false, false), {}},
        {"writer IN_PLACE (the classic tools)", writer(OUTPUT_IN_PLACE, OUTPUT_ALONE, false, false), {}},
        {"two threads, each creating half", two_creating, {}},
        {"one creating in order, one filling", create_then_fill(false), {}},
        {"writer, batch, creating + filling", create_then_fill(true), {}},
    };
    std::error_code error;
    std::filesystem::create_directories(work, error);
    for (int round = 0; round < rounds; ++round) {
        for (Entry& e : ways) {
            const std::string folder = work + "/publish";
            std::filesystem::remove_all(folder, error);
            std::filesystem::create_directories(folder, error);
            // Flushes what the previous way and the folder removal left pending, before the clock
            // starts, so that this cost is not charged to the next way.
            sync();
            const auto start = std::chrono::steady_clock::now();
            // The time covers all that the way does, including starting and joining threads and
            // keeping the batch.
            const bool ok = e.way(folder, files, bytes);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (!ok) {
                fprintf(stderr, "publish_bench: %s failed\n", e.what);
                // One failed way ends the whole run without a table, and the publish folder stays
                // as it was at the failure.
                return 1;
            }
            e.seconds.push_back(took.count());
        }
    }
    // Removes only the publish subfolder; the work folder itself remains.
    std::filesystem::remove_all(work + "/publish", error);
    const double base = median(ways.front().seconds);
    printf("%zu files of %zu bytes, %d rounds\n", files, kFileSize, rounds);
    printf("%-42s %8s %8s %8s\n", "way", "fastest", "median", "x excl");
    for (const Entry& e : ways) {
        printf("%-42s %8.3f %8.3f %8.2f\n", e.what, *std::min_element(e.seconds.begin(), e.seconds.end()),
               median(e.seconds), median(e.seconds) / base);
    }
    return 0;
}
