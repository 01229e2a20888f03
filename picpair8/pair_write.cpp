/*
 * Builds pixel files and TAB indexes in memory. A PixelFile starts with its two-byte word and
 * grows at the end; the offset that an append gives is what an IndexEntry carries into tab_file.
 * append is append_checked with the failure results turned into exceptions.
 */
#include "picpair8/pair_write.h"

#include <new>
#include <stdexcept>

namespace pixfmt {

// Low byte first; the first picture appended after these two bytes gets offset 2.
PixelFile::PixelFile(uint16_t word) : bytes_{static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)} {}

uint32_t PixelFile::append(const Bytes& encoded)
{
    uint32_t offset = 0;
    const EncodeResult result = append_checked(encoded.data(), encoded.size(), UINT32_MAX, &offset);
    if (result == EncodeResult::TooLarge)
        throw std::length_error("a pixel file of more than 4 GiB");
    if (result != EncodeResult::Ok)
        throw std::bad_alloc();
    return offset;
}

EncodeResult PixelFile::append_checked(const unsigned char* data, size_t size, uint64_t limit, uint32_t* offset)
{
    if (limit > UINT32_MAX)
        limit = UINT32_MAX;
    // The first test keeps the subtraction from wrapping. With limit 10 and 8 bytes held, 2 more
    // fit and 3 give TooLarge.
    if (uint64_t{bytes_.size()} > limit || uint64_t{size} > limit - bytes_.size())
        return EncodeResult::TooLarge;
    *offset = uint32_t(bytes_.size());
    try {
        // `data` must not point into bytes_, which may be reallocated here.
        bytes_.insert(bytes_.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        return EncodeResult::NoMemory;
    } catch (const std::length_error&) {
        return EncodeResult::NoMemory;
    }
    return EncodeResult::Ok;
}

void PixelFile::set_word(uint16_t word)
{
    bytes_[0] = static_cast<unsigned char>(word);
    bytes_[1] = static_cast<unsigned char>(word >> 8);
}

void PixelFile::append_raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// Width and height keep their low 8 bits, so 300 is stored as 44; `rest` is not written.
void put_tab_entry(Bytes& out, const IndexEntry& entry)
{
    put_le32(out, entry.offset);
    out.push_back(static_cast<unsigned char>(entry.width));
    out.push_back(static_cast<unsigned char>(entry.height));
}

Bytes tab_file(const std::vector<IndexEntry>& entries, const Bytes& leading_entry)
{
    Bytes out = leading_entry;
    out.reserve(out.size() + 6 * entries.size());
    for (const IndexEntry& entry : entries)
        put_tab_entry(out, entry);
    return out;
}

}  // namespace pixfmt
