// Hand-made RNC streams for the tests: every bit placed by the test, so that
// one fault at a time can be built, and the format's details checked against
// an independent decoder. Written from the format, apart from the packer.
#ifndef TESTS_SUPPORT_RNC_STREAMS_H
#define TESTS_SUPPORT_RNC_STREAMS_H

#include <cstdint>
#include <vector>

#include "rnc/codec.h"
#include "testdata/builders.h"

namespace rnc_streams {

using pixfmt::Bytes;

// Method 1: bits in 16-bit little-endian words, first bit lowest; a word
// takes its place when its first bit is written, literals go after it.
class Stream1 {
public:
    Stream1& bits(uint32_t value, unsigned count);
    // 5 bits of entry count, 4 bits of code length each.
    Stream1& table(const std::vector<unsigned>& lengths);
    // The canonical code of symbol `symbol` in the table of `lengths`.
    Stream1& code(const std::vector<unsigned>& lengths, unsigned symbol);
    // Value v: its symbol's code and the extra bits (0, 1, 2^(s-1) + s-1 bits).
    Stream1& value(const std::vector<unsigned>& lengths, uint32_t v);
    Stream1& literals(const Bytes& bytes);
    const Bytes& bytes() const { return out_; }

private:
    Bytes out_;
    size_t word_ = 0;
    unsigned used_ = 16;
};

// Method 2: bits in bytes, first bit highest; bytes go after the bit byte.
class Stream2 {
public:
    Stream2& bits(uint32_t value, unsigned count);  // most significant first
    Stream2& byte(unsigned value);
    Stream2& literals(const Bytes& bytes);
    const Bytes& bytes() const { return out_; }

private:
    Bytes out_;
    size_t at_ = 0;
    unsigned used_ = 8;
};

// The file: the header's method, unpacked length and CRC, leeway and chunk
// count, the packed length and CRC of `packed`; then `packed`.
Bytes file(const RncHeader& header, const Bytes& packed);

// A header for `unpacked` with its length and CRC.
RncHeader header_for(int method, const Bytes& unpacked, unsigned chunks = 1);

}  // namespace rnc_streams

#endif
