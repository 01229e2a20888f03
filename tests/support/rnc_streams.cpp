/*
 * Writes RNC streams bit by bit and wraps them in a file header. In both stream classes bits()
 * reserves its word or byte at the end of the output when the first bit needs it, and later bits
 * go back to fill that place, so the order of calls decides the layout. header_for describes the
 * unpacked data; file() adds the length and CRC of the packed data.
 */
#include "tests/support/rnc_streams.h"

#include <algorithm>


namespace rnc_streams {

// The lowest bit of the value goes first. After bits(1, 1), literals({0xAA}) and bits(1, 1) the
// bytes are 03 00 AA: the second bit still lands in the word before the literal.
Stream1& Stream1::bits(uint32_t value, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (used_ == 16) {
            word_ = out_.size();
            out_.push_back(0);
            out_.push_back(0);
            used_ = 0;
        }
        if ((value >> i) & 1)
            out_[word_ + used_ / 8] = static_cast<unsigned char>(out_[word_ + used_ / 8] | (1u << (used_ % 8)));
        ++used_;
    }
    return *this;
}

// The count field holds at most 31 entries and a length at most 15; higher bits are dropped
// silently.
Stream1& Stream1::table(const std::vector<unsigned>& lengths)
{
    bits(static_cast<uint32_t>(lengths.size()), 5);
    for (unsigned len : lengths)
        bits(len, 4);
    return *this;
}

// Lengths {2, 1, 2} give symbol 1 the code 0, symbol 0 the code 10 and symbol 2 the code 11. A
// symbol of length 0, or outside the table, writes nothing.
Stream1& Stream1::code(const std::vector<unsigned>& lengths, unsigned symbol)
{
    // Canonical: shorter codes first, within a length by symbol.
    uint32_t next = 0;
    for (unsigned len = 1; len <= 15; ++len) {
        for (unsigned s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != len)
                continue;
            if (s == symbol) {
                for (unsigned i = len; i-- > 0;)  // most significant bit first
                    bits((next >> i) & 1, 1);
                return *this;
            }
            ++next;
        }
        next <<= 1;
    }
    return *this;
}

// The symbol is the value's bit length: 5 has symbol 3, then 5 - 4 = 1 in two extra bits. v must
// be below 2^31.
Stream1& Stream1::value(const std::vector<unsigned>& lengths, uint32_t v)
{
    unsigned s = 0;
    while ((v >> s) != 0)
        ++s;
    code(lengths, s);
    if (s >= 2)
        bits(v - (uint32_t{1} << (s - 1)), s - 1);
    return *this;
}

Stream1& Stream1::literals(const Bytes& bytes)
{
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

Stream2& Stream2::bits(uint32_t value, unsigned count)
{
    for (unsigned i = count; i-- > 0;) {
        if (used_ == 8) {
            at_ = out_.size();
            out_.push_back(0);
            used_ = 0;
        }
        if ((value >> i) & 1)
            out_[at_] = static_cast<unsigned char>(out_[at_] | (0x80u >> used_));
        ++used_;
    }
    return *this;
}

Stream2& Stream2::byte(unsigned value)
{
    out_.push_back(static_cast<unsigned char>(value));
    return *this;
}

Stream2& Stream2::literals(const Bytes& bytes)
{
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

// The header's own values are written as given, so a test can state a wrong length or CRC.
Bytes file(const RncHeader& h, const Bytes& packed)
{
    const uint16_t packed_crc = rnc_crc16(packed.data(), packed.size());
    const uint32_t n = static_cast<uint32_t>(packed.size());
    Bytes out(RNC_HEADER_SIZE + packed.size());
    const auto put = [&out](size_t at, uint32_t value, unsigned bytes) {
        for (unsigned i = 0; i < bytes; ++i)  // big-endian
            out[at + i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
    };
    out[0] = 'R';
    out[1] = 'N';
    out[2] = 'C';
    put(3, static_cast<uint32_t>(h.method), 1);
    put(4, h.unpacked_length, 4);
    put(8, n, 4);
    put(12, h.unpacked_crc, 2);
    put(14, packed_crc, 2);
    put(16, h.leeway, 1);
    put(17, h.chunks, 1);
    std::copy(packed.begin(), packed.end(), out.begin() + RNC_HEADER_SIZE);
    return out;
}

RncHeader header_for(int method, const Bytes& unpacked, unsigned chunks)
{
    RncHeader h;
    h.method = method;
    h.unpacked_length = static_cast<uint32_t>(unpacked.size());
    h.unpacked_crc = rnc_crc16(unpacked.data(), unpacked.size());
    h.chunks = chunks;
    return h;
}

}  // namespace rnc_streams
