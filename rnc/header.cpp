/*
 * Decodes and bounds the fixed-size file header, and maps result codes to message text. The header
 * checks run in a set order and the first one that fails decides the code, so a file with several
 * faults reports only the earliest.
 */
#include "rnc/codec.h"

#include "common/byteorder.h"

int rnc_read_header(const unsigned char* data, size_t size, RncHeader* header)
{
    // The size test must come first: it keeps every read up to data[17] inside the buffer.
    if (size < RNC_HEADER_SIZE || data[0] != 'R' || data[1] != 'N' || data[2] != 'C')
        return RNC_NOT_RNC;
    if (data[3] != 1 && data[3] != 2)
        return RNC_UNKNOWN_METHOD;
    RncHeader h;
    h.method = data[3];
    h.unpacked_length = static_cast<uint32_t>(read_long_be_buf(data + 4));
    h.packed_length = static_cast<uint32_t>(read_long_be_buf(data + 8));
    h.unpacked_crc = static_cast<uint16_t>((data[12] << 8) | data[13]);
    h.packed_crc = static_cast<uint16_t>((data[14] << 8) | data[15]);
    h.leeway = data[16];
    h.chunks = data[17];
    *header = h;
    // A zero length would pass the ratio test below, so it needs its own check.
    if (h.unpacked_length == 0)
        return RNC_EMPTY;
    if (h.unpacked_length > RNC_MAX_UNPACKED)
        return RNC_TOO_LARGE;
    // The product needs 64 bits: a packed length of 262144 times 16384 is 2^32, which would wrap
    // to 0 in 32 bits.
    if (uint64_t{h.unpacked_length} > uint64_t{h.packed_length} * RNC_MAX_RATIO)
        return RNC_IMPLAUSIBLE_LENGTH;
    // The subtraction cannot wrap, since size is at least 18 here; 100 bytes allow a packed length
    // up to 82.
    if (h.packed_length > size - RNC_HEADER_SIZE)
        return RNC_TRUNCATED;
    return RNC_OK;
}

// Returns string literals, which the caller must not free.
const char* rnc_result_text(int result)
{
    switch (result) {
    case RNC_OK:
        return "no fault";
    case RNC_NOT_RNC:
        return "not RNC-compressed";
    case RNC_UNKNOWN_METHOD:
        return "not RNC method 1 or 2";
    case RNC_EMPTY:
        return "empty: no bytes to unpack or pack";
    case RNC_TOO_LARGE:
        return "more than 1 GiB unpacked";
    case RNC_IMPLAUSIBLE_LENGTH:
        return "the unpacked length is more than the packed data can hold";
    case RNC_TRUNCATED:
        return "cut short: the header claims more packed bytes than the file holds";
    case RNC_PACKED_CRC:
        return "the packed data's CRC does not match";
    case RNC_BAD_TABLE:
        return "a code table is not a prefix code";
    case RNC_BAD_CODE:
        return "a code that its table does not assign";
    case RNC_STREAM_ENDED:
        return "the packed data ends before the output is full";
    case RNC_MATCH_BEFORE_START:
        return "a match reaches before the start of the output";
    case RNC_OUTPUT_OVERRUN:
        return "the packed data goes on past the unpacked length";
    case RNC_CHUNK_COUNT:
        return "the chunks do not match the header's chunk count";
    case RNC_UNPACKED_CRC:
        return "the unpacked data's CRC does not match";
    case RNC_NO_MEMORY:
        return "out of memory";
    case RNC_BUFFER_TOO_SMALL:
        return "the output buffer is too small";
    case RNC_PACK_FAULT:
        return "the packed data does not unpack to the input";
    default:
        return "unknown result";
    }
}
