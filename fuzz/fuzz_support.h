// Helpers shared by the fuzz targets: splitting the input, files to hand to
// the loaders, and the invariant check that aborts with a message.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsup {

using Bytes = std::vector<unsigned char>;

// Aborts, so the fuzzer records the input, when an invariant does not hold.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            abort();                                                                       \
        }                                                                                  \
    } while (0)

// Reads the input front to back; missing bytes read as 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u16() { return u8() | (u8() << 8); }
    uint32_t u32() { return u16() | (u16() << 16); }
    // The next `n` bytes, or what is left.
    Bytes take(size_t n)
    {
        const size_t k = n < size_ - pos_ ? n : size_ - pos_;
        Bytes out(data_ + pos_, data_ + pos_ + k);
        pos_ += k;
        return out;
    }
    Bytes rest() { return take(size_ - pos_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Two files from one input: a 16-bit length (taken modulo `max_first` + 1),
// that many bytes for the first file, the rest for the second.
struct TwoFiles {
    Bytes first, second;
};
inline TwoFiles split_two_files(const uint8_t* data, size_t size, size_t max_first)
{
    Input in(data, size);
    TwoFiles files;
    files.first = in.take(in.u16() % (max_first + 1));
    files.second = in.rest();
    return files;
}

// A pair from one input: its TAB file (at most `max_tab` bytes) and its
// data file as split_two_files gives them, written as the work files f.tab
// and f.<data_ext> for drivers that open files by name.
struct PairFiles {
    Bytes tab, data;
    std::string tab_path, data_path;
};
PairFiles write_pair_files(const uint8_t* data, size_t size, size_t max_tab, const std::string& data_ext);

// A folder of its own for the files of one fuzzing process, in TMPDIR (else
// /tmp), removed when the process exits.
std::string work_dir();
std::string write_work_file(const std::string& name, const Bytes& bytes);

// Standard output goes to /dev/null: the reports are exercised, not shown.
void silence_stdout();

// An in-memory stream over `bytes`, with the end-of-file behaviour of a file.
FILE* open_memory_stream(const Bytes& bytes);

}  // namespace fuzzsup

#endif
