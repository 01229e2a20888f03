// The RNC packer's entry points: the parse, a method's packer, the header,
// and, when asked, the check that the file unpacks to the input.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/byteorder.h"
#include "common/processors.h"
#include "rnc/chunk.h"
#include "rnc/codec.h"
#include "rnc/pack1.h"
#include "rnc/pack2.h"
#include "rnc/pack_internal.h"
#include "rnc/pack_parse.h"

using namespace rnc_pack_internal;

namespace {

// The CRC of `size` bytes, in pieces of 1 MiB or more on up to `threads`
// threads, the pieces' CRCs combined.
uint16_t crc_on_threads(const unsigned char* data, size_t size, unsigned threads)
{
    const size_t pieces = std::max<size_t>(1, std::min<size_t>(threads, size >> 20));
    std::vector<uint16_t> crc(pieces, 0);
    const auto from = [&](size_t j) { return size / pieces * j; };
    const auto to = [&](size_t j) { return j + 1 == pieces ? size : from(j + 1); };
    if (!on_threads(pieces, threads, [&](size_t j, Bytes&) { crc[j] = rnc_crc16(data + from(j), to(j) - from(j)); }))
        throw std::bad_alloc();
    uint16_t whole = crc[0];
    for (size_t j = 1; j < pieces; ++j)
        whole = rnc_crc16_combine(whole, crc[j], to(j) - from(j));
    return whole;
}

void put_header(Bytes& out, int method, size_t size, uint16_t unpacked_crc, unsigned leeway, unsigned chunks,
                unsigned threads)
{
    const size_t packed = out.size() - RNC_HEADER_SIZE;
    unsigned char* h = out.data();
    h[0] = 'R';
    h[1] = 'N';
    h[2] = 'C';
    h[3] = static_cast<unsigned char>(method);
    write_long_be_buf(h + 4, static_cast<uint32_t>(size));
    write_long_be_buf(h + 8, static_cast<uint32_t>(packed));
    write_short_be_buf(h + 12, unpacked_crc);
    write_short_be_buf(h + 14, crc_on_threads(h + RNC_HEADER_SIZE, packed, threads));
    h[16] = static_cast<unsigned char>(leeway);
    h[17] = static_cast<unsigned char>(chunks > kMaxChunks ? kMaxChunks : chunks);
}

}  // namespace

int rnc_pack(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out)
{
    return rnc_pack_threads(data, size, method, out, usable_processors(), size_t{1} << 20);
}

namespace {

// Packs as rnc_pack_threads does; with `check`, the file is then unpacked
// and compared with the input (RNC_PACK_FAULT where it differs). *places,
// when given, gets method 1's chunk places.
int pack_file(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out, unsigned threads,
              size_t segment, bool check, std::vector<RncChunkPlace>* places = nullptr)
{
    out->clear();
    if (method != 1 && method != 2)
        return RNC_UNKNOWN_METHOD;
    if (size == 0)
        return RNC_EMPTY;
    if (size > RNC_MAX_UNPACKED)
        return RNC_TOO_LARGE;
    bool holds = true;
    try {
        out->reserve(RNC_HEADER_SIZE + size + size / 8 + 64);
        out->assign(RNC_HEADER_SIZE, 0);
        Parse parsed = parse(data, size, method, threads, segment);
        const auto pack_with = [&](auto&& packer) {
            packer.pack(parsed);
            // The matches are written: their memory goes before the check.
            parsed = Parse();
            put_header(*out, method, size, crc_on_threads(data, size, threads),
                       packer.leeway.value(size, out->size() - RNC_HEADER_SIZE), packer.chunks, threads);
        };
        // The header as an unpacker reads it first.
        RncHeader h;
        const auto header_holds = [&] {
            return rnc_read_header(out->data(), out->size(), &h) == RNC_OK && h.unpacked_length == size &&
                   h.packed_length + RNC_HEADER_SIZE == out->size();
        };
        if (method == 1) {
            Packer1 packer(data, size, *out, threads);
            pack_with(packer);
            // Every chunk filled its place. Checked: the packed bytes' CRC
            // as an unpacker checks it, and every chunk unpacked (together
            // they give the input, whose CRC the header holds).
            holds = packer.placed();
            if (holds && check)
                holds = header_holds() &&
                        crc_on_threads(out->data() + RNC_HEADER_SIZE, h.packed_length, threads) == h.packed_crc &&
                        packer.check();
            if (places != nullptr)
                for (size_t k = 0; k <= packer.plan.size(); ++k)
                    places->push_back(packer.place_of(k));
        } else {
            pack_with(Packer2(data, size, *out));
            if (check && header_holds()) {
                std::unique_ptr<unsigned char[]> unpacked(new unsigned char[size]);
                holds = rnc_unpack_to(out->data(), out->size(), unpacked.get(), size) == RNC_OK &&
                        memcmp(unpacked.get(), data, size) == 0;
            } else if (check) {
                holds = false;
            }
        }
    } catch (const std::bad_alloc&) {
        out->clear();
        return RNC_NO_MEMORY;
    } catch (const std::length_error&) {
        out->clear();
        return RNC_NO_MEMORY;
    }
    if (!holds) {
        out->clear();
        return RNC_PACK_FAULT;
    }
    return RNC_OK;
}

}  // namespace

int rnc_pack_threads(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out,
                     unsigned threads, size_t segment)
{
    return pack_file(data, size, method, out, threads, segment, false);
}

int rnc_pack_checked(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out)
{
    return rnc_pack_checked_threads(data, size, method, out, usable_processors(), size_t{1} << 20);
}

int rnc_pack_checked_threads(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out,
                             unsigned threads, size_t segment)
{
    return pack_file(data, size, method, out, threads, segment, true);
}

int rnc_pack1_places(const unsigned char* data, size_t size, std::vector<unsigned char>* out,
                     std::vector<RncChunkPlace>* places, unsigned threads, size_t segment)
{
    places->clear();
    return pack_file(data, size, 1, out, threads, segment, false, places);
}
