// The method 1 packer: the parse's matches in chunks, each with its own
// Huffman codes, written chunk by chunk on threads.
#ifndef RNC_PACK1_H
#define RNC_PACK1_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rnc/chunk.h"
#include "rnc/pack_internal.h"
#include "rnc/pack_parse.h"

namespace rnc_pack_internal {

constexpr unsigned kSymbols = 16;

struct Code {
    uint8_t length[kSymbols] = {};
    uint16_t reversed[kSymbols] = {};  // the code, first bit lowest
    unsigned entries = 0;
};

// The joined parse's tokens as runs of consecutive ones, and a place in them.
struct TokenRun {
    const Token* begin;
    const Token* end;
};

struct TokenAt {
    size_t run = 0;
    const Token* at = nullptr;
};

// A method 1 chunk: its pairs are, for each of its `matches` tokens from
// `first` on, the literal run before the match and the match; then the
// literal run to `stop`. It unpacks to the input's [start, stop).
struct Chunk1 {
    TokenAt first;
    size_t matches = 0;
    size_t start = 0, stop = 0;
    Code runs, offsets, lengths;
    uint64_t bits = 0;         // its codes and tables
    size_t literals = 0;       // its literal bytes
    uint64_t bits_before = 0;  // in the stream before it, the flag bits too
    size_t end_before = 0;     // bytes of the file before its own: the header, and every word begun
    size_t last_word = 0;      // where its last word is
    long long ahead = 0;       // as Leeway::most over its pairs
    bool fits = false;         // written, it ended where the next one starts
};

// The method 1 stream is written chunk by chunk on threads: a first pass
// sets the chunks' bounds from the parse, each chunk's codes are made and
// its length in bits and literal bytes counted, which places every chunk
// in the file; then each is written into its place. A chunk's first bits
// may complete the word the one before left open: they are kept aside and
// put in once all are written. The same bytes as writing them in turn.
struct Packer1 : PackState {
    Packer1(const unsigned char* d, size_t n, Bytes& o, unsigned t) : PackState(d, n, o), threads(t) {}
    unsigned threads;
    std::vector<TokenRun> runs;
    std::vector<Chunk1> plan;

    void chart(const Parse& parsed);
    void measure(Chunk1& c) const;
    size_t place();
    void write(size_t k, unsigned char* o, size_t file_end, unsigned char* lead);
    bool placed() const;
    void pack(const Parse& parsed);
    RncChunkPlace place_of(size_t k) const;
    bool check() const;
};

}  // namespace rnc_pack_internal

#endif
