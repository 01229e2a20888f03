#include "tests/support/rnc_streams.h"

#include "common/rnc_codec.h"

namespace rnc_streams {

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

Stream1& Stream1::table(const std::vector<unsigned>& lengths)
{
    bits(static_cast<uint32_t>(lengths.size()), 5);
    for (unsigned len : lengths)
        bits(len, 4);
    return *this;
}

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

Bytes file(const Header& h, const Bytes& packed)
{
    const uint16_t packed_crc = rnc_crc16(packed.data(), packed.size());
    const uint32_t n = static_cast<uint32_t>(packed.size());
    Bytes out = {'R',
                 'N',
                 'C',
                 static_cast<unsigned char>(h.method),
                 static_cast<unsigned char>(h.unpacked_length >> 24),
                 static_cast<unsigned char>(h.unpacked_length >> 16),
                 static_cast<unsigned char>(h.unpacked_length >> 8),
                 static_cast<unsigned char>(h.unpacked_length),
                 static_cast<unsigned char>(n >> 24),
                 static_cast<unsigned char>(n >> 16),
                 static_cast<unsigned char>(n >> 8),
                 static_cast<unsigned char>(n),
                 static_cast<unsigned char>(h.unpacked_crc >> 8),
                 static_cast<unsigned char>(h.unpacked_crc),
                 static_cast<unsigned char>(packed_crc >> 8),
                 static_cast<unsigned char>(packed_crc),
                 static_cast<unsigned char>(h.leeway),
                 static_cast<unsigned char>(h.chunks)};
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Header header_for(int method, const Bytes& unpacked, unsigned chunks)
{
    Header h;
    h.method = method;
    h.unpacked_length = static_cast<uint32_t>(unpacked.size());
    h.unpacked_crc = rnc_crc16(unpacked.data(), unpacked.size());
    h.chunks = chunks;
    return h;
}

}  // namespace rnc_streams
