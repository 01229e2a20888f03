// Between the method 1 packer and unpacker: a chunk unpacked on its own,
// from where the packer says its codes start, so that a packed file can be
// checked chunk by chunk on threads.
#ifndef RNC_CHUNK_H
#define RNC_CHUNK_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a chunk's codes start in a method 1 stream (the bytes after the
// header), as the unpacker stands there: `byte`, the stream position it
// reads on from (after the last 16-bit word it has taken); `bits_left` of
// that word not yet used (0 to 15) and their values, lowest first, in
// `word_rest`; and `out`, the unpacked bytes before the chunk.
struct RncChunkPlace {
    size_t byte = 0;
    unsigned bits_left = 0;
    uint32_t word_rest = 0;
    size_t out = 0;
};

// Whether the chunk at `from` unpacks to data[from.out, to.out) and ends
// where the next one starts (`to`), all its faults checked as a whole
// file's are. Its matches reach back into `window` bytes of `data` before
// it (at most from.out), which the chunks before have been found to
// unpack to. `work` is reused between calls. By induction over the chunks,
// a stream of which every chunk passes unpacks to `data`.
bool rnc_chunk1_unpacks_to(const unsigned char* stream, size_t stream_size, const RncChunkPlace& from,
                           const RncChunkPlace& to, const unsigned char* data, size_t window,
                           std::vector<unsigned char>* work);

// rnc_pack_threads with method 1, and in *places where each chunk's codes
// start, then the stream's end: one more place than chunks.
int rnc_pack1_places(const unsigned char* data, size_t size, std::vector<unsigned char>* out,
                     std::vector<RncChunkPlace>* places, unsigned threads, size_t segment);

#endif
