// What the RNC packer's parts share: the chunk size, the leeway, the state
// both methods' packers keep, and the work spread over threads.
#ifndef RNC_PACK_INTERNAL_H
#define RNC_PACK_INTERNAL_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace rnc_pack_internal {

using Bytes = std::vector<unsigned char>;

// Chunks cover at least this many bytes, and at least 1/255 of the input so
// that the count fits its byte.
constexpr size_t kChunkBytes = 0x3000;
constexpr unsigned kMaxChunks = 255;

inline size_t chunk_bytes(size_t size)
{
    const size_t share = (size + kMaxChunks - 1) / kMaxChunks;
    return share > kChunkBytes ? share : kChunkBytes;
}

// How far the output runs ahead of the packed bytes read: the leeway byte
// tells an in-place unpacker how much room to leave past the packed data.
struct Leeway {
    long long most = 0;
    void note(size_t unpacked_so_far, size_t packed_before)
    {
        const long long ahead = static_cast<long long>(unpacked_so_far) - static_cast<long long>(packed_before);
        if (ahead > most)
            most = ahead;
    }
    unsigned value(size_t unpacked, size_t packed) const
    {
        const long long need = most - (static_cast<long long>(unpacked) - static_cast<long long>(packed));
        return need <= 0 ? 0 : need > 255 ? 255 : static_cast<unsigned>(need);
    }
};

// What both packers keep: the input, the file being written (header first),
// the leeway seen so far and the chunks written.
struct PackState {
    PackState(const unsigned char* d, size_t n, Bytes& o) : data(d), size(n), out(o) {}
    const unsigned char* data;
    size_t size;
    Bytes& out;
    Leeway leeway;
    unsigned chunks = 0;
};

// Runs `work(i, scratch)` for every i below `count` on up to `threads`
// threads (this one among them), each taking the next i as it comes free;
// `scratch` is a thread's work space. False when a work threw.
// Runs `share` on this thread and on up to `threads` - 1 more (fewer when
// the system gives no more), and waits for them all.
template <class F>
void run_shared(size_t threads, F&& share)
{
    std::vector<std::thread> pool;
    for (size_t j = 1; j < threads; ++j) {
        try {
            pool.emplace_back(share);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those there are do it
        }
    }
    share();
    for (std::thread& t : pool)
        t.join();
}

template <class F>
bool on_threads(size_t count, unsigned threads, F&& work)
{
    const size_t n = std::max<size_t>(1, std::min<size_t>(threads, count));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto share = [&] {
        Bytes scratch;
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i, scratch);
            } catch (const std::exception&) {
                failed = true;
            }
        }
    };
    run_shared(n, share);
    return !failed;
}

}  // namespace rnc_pack_internal

#endif
