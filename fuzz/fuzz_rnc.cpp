// The RNC unpacker over any bytes, and the packers on the same bytes:
//   - unpacking gives a listed result code, writes nothing past the unpacked
//     length, and on RNC_OK exactly the header's unpacked length;
//   - the input with its packed CRC made right (so that the stream itself is
//     decoded) obeys the same;
//   - unpack(pack(x)) == x for the method the input's last byte chooses,
//     with a chunk count of 1 to 255.
#include <cstring>

#include "rnc/codec.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kGuard = 64;
constexpr unsigned char kFill = 0xA5;

void check_unpack(const fuzzsup::Bytes& file)
{
    RncHeader h;
    const int header = rnc_read_header(file.data(), file.size(), &h);
    std::vector<unsigned char> out = {1};
    const int r = rnc_unpack(file.data(), file.size(), &out);
    FUZZ_CHECK(r >= RNC_OK && r <= RNC_BUFFER_TOO_SMALL && r != RNC_BUFFER_TOO_SMALL);
    FUZZ_CHECK(header == RNC_OK || r == header);
    FUZZ_CHECK(r == RNC_OK ? out.size() == h.unpacked_length : out.empty());
    if (header != RNC_OK || h.unpacked_length > (1u << 22))
        return;
    // Into a buffer with a guard after it: nothing written past the length.
    std::vector<unsigned char> buffer(h.unpacked_length + kGuard, kFill);
    const int again = rnc_unpack_to(file.data(), file.size(), buffer.data(), buffer.size());
    FUZZ_CHECK(again == r);
    for (size_t i = h.unpacked_length; i < buffer.size(); ++i)
        FUZZ_CHECK(buffer[i] == kFill);
    if (r == RNC_OK)
        FUZZ_CHECK(memcmp(buffer.data(), out.data(), out.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const fuzzsup::Bytes input(raw, raw + size);
    check_unpack(input);

    RncHeader h;
    if (rnc_read_header(input.data(), input.size(), &h) == RNC_OK) {
        fuzzsup::Bytes fixed = input;
        const uint16_t crc = rnc_crc16(fixed.data() + RNC_HEADER_SIZE, h.packed_length);
        fixed[14] = static_cast<unsigned char>(crc >> 8);
        fixed[15] = static_cast<unsigned char>(crc);
        check_unpack(fixed);
    }

    if (size == 0)
        return 0;
    // One method an input, chosen by its last byte (the fuzzer's mutations
    // reach both), on this thread alone: an input's work is the packer's,
    // not the system's starting of threads.
    const int method = 1 + (input.back() & 1);
    {
        std::vector<unsigned char> packed, unpacked;
        FUZZ_CHECK(rnc_pack_threads(input.data(), input.size(), method, &packed, 1, size_t{1} << 20) == RNC_OK);
        FUZZ_CHECK(rnc_read_header(packed.data(), packed.size(), &h) == RNC_OK);
        FUZZ_CHECK(h.method == method && h.chunks >= 1);
        FUZZ_CHECK(rnc_unpack(packed.data(), packed.size(), &unpacked) == RNC_OK);
        FUZZ_CHECK(unpacked == input);
        // The packer's own check, chunk by chunk, passes on the same bytes.
        std::vector<unsigned char> checked;
        FUZZ_CHECK(rnc_pack_checked_threads(input.data(), input.size(), method, &checked, 1, size_t{1} << 20) ==
                   RNC_OK);
        FUZZ_CHECK(checked == packed);
    }
    return 0;
}
