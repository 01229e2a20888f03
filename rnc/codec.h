// The RNC codec: unpacking of methods 1 and 2 from a buffer into a buffer,
// packing with either method, and the format's CRC-16.
//
// A file is an 18-byte big-endian header, then the packed stream:
//   0  "RNC"            4  unpacked length   12  CRC of the unpacked data
//   3  method, 1 or 2   8  packed length     14  CRC of the packed bytes
//   16 leeway (how far in-place unpacking may overtake the packed bytes)
//   17 chunk count
// Method 1 is LZ77 with three Huffman tables per chunk on 16-bit
// little-endian bit words; method 2 is LZ77 without tables on a byte-wise bit
// stream. Bytes after the packed length are ignored, so padded files unpack.
//
// Every length and offset in a packed file is untrusted: each fault has a
// result code of its own, and nothing is read or written outside the buffers
// given, nor allocated before the lengths are bounded.
#ifndef RNC_CODEC_H
#define RNC_CODEC_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_buffer.h"

constexpr size_t RNC_HEADER_SIZE = 18;
// Above this unpacked length a file is refused before anything is allocated.
constexpr uint32_t RNC_MAX_UNPACKED = 1u << 30;
// Method 1 with 16-entry tables packs at most about 15,400 bytes into one;
// a header that claims more than this many per packed byte is not believed.
constexpr uint32_t RNC_MAX_RATIO = 16384;

enum RncResult : int {
    RNC_OK = 0,
    RNC_NOT_RNC = 1,              // shorter than a header, or no "RNC" at the start
    RNC_UNKNOWN_METHOD = 2,       // a method other than 1 and 2
    RNC_EMPTY = 3,                // unpacking: an unpacked length of 0; packing: no input bytes
    RNC_TOO_LARGE = 4,            // an unpacked length (or an input to pack) above RNC_MAX_UNPACKED
    RNC_IMPLAUSIBLE_LENGTH = 5,   // an unpacked length above RNC_MAX_RATIO x the packed length
    RNC_TRUNCATED = 6,            // the header's packed length is more than the bytes after it
    RNC_PACKED_CRC = 7,           // the packed bytes' CRC is not the header's
    RNC_BAD_TABLE = 8,            // method 1: a table's code lengths are not a prefix code
    RNC_BAD_CODE = 9,             // method 1: a code its table does not assign (an incomplete or empty table)
    RNC_STREAM_ENDED = 10,        // the packed stream runs out before the output is full
    RNC_MATCH_BEFORE_START = 11,  // a match reaches back before the start of the output
    RNC_OUTPUT_OVERRUN = 12,      // a literal run or a match reaches past the unpacked length
    RNC_CHUNK_COUNT = 13,         // method 2: the chunks in the stream are not the header's count
    RNC_UNPACKED_CRC = 14,        // the unpacked data's CRC is not the header's
    RNC_NO_MEMORY = 15,           // the output (or the packer's work space) could not be allocated
    RNC_BUFFER_TOO_SMALL = 16,    // rnc_unpack_to: the output buffer is shorter than the unpacked length
    RNC_PACK_FAULT = 17,          // packing: the packed file does not unpack to the input (a fault of the packer)
};

struct RncHeader {
    int method = 0;
    uint32_t unpacked_length = 0;
    uint32_t packed_length = 0;
    uint16_t unpacked_crc = 0;
    uint16_t packed_crc = 0;
    unsigned leeway = 0;
    unsigned chunks = 0;
};

// CRC-16 as the format uses it: reflected, polynomial 0xA001, initial value 0,
// no final XOR ("123456789" gives 0xBB3D). `crc` continues an earlier value.
uint16_t rnc_crc16(const unsigned char* data, size_t size, uint16_t crc = 0);
// The CRC of A then B from A's CRC and B's (B's from 0) and B's length:
// pieces of a buffer can be summed apart, on threads.
uint16_t rnc_crc16_combine(uint16_t crc_a, uint16_t crc_b, size_t length_b);

// Reads and bounds the header of `size` bytes at `data`.
//   RNC_OK, RNC_NOT_RNC, RNC_UNKNOWN_METHOD, RNC_EMPTY, RNC_TOO_LARGE,
//   RNC_IMPLAUSIBLE_LENGTH, RNC_TRUNCATED; *header is filled whenever the
//   signature and method were read (every code but the first two)
int rnc_read_header(const unsigned char* data, size_t size, RncHeader* header);

// Unpacks the file of `size` bytes at `data` into `out`, which holds
// `out_size` bytes; the first unpacked-length bytes of `out` are written.
// The packed CRC is checked before decoding, the unpacked CRC after.
//   RNC_OK; the codes of rnc_read_header; RNC_BUFFER_TOO_SMALL; RNC_PACKED_CRC;
//   RNC_BAD_TABLE, RNC_BAD_CODE, RNC_STREAM_ENDED, RNC_MATCH_BEFORE_START,
//   RNC_OUTPUT_OVERRUN, RNC_CHUNK_COUNT (damaged streams); RNC_UNPACKED_CRC.
//   On a failure `out` holds what was decoded so far.
int rnc_unpack_to(const unsigned char* data, size_t size, unsigned char* out, size_t out_size);

// As rnc_unpack_to, into *out, which grows as the stream decodes (from a
// few times the packed length up to the unpacked length), so that a header
// that claims more than its stream makes costs no memory; *out is left
// empty on every failure. Adds RNC_NO_MEMORY.
int rnc_unpack(const unsigned char* data, size_t size, std::vector<unsigned char>* out);
// The same into a buffer that is not cleared as it grows.
int rnc_unpack(const unsigned char* data, size_t size, ByteBuffer* out);

// As rnc_unpack, but decoding stops once the first `count` bytes are out:
// *out holds those (all the unpacked bytes when there are fewer). The packed
// CRC is checked; the unpacked CRC, which needs every byte, and faults of
// the stream past those bytes are not. *out is left empty on every failure.
int rnc_unpack_head(const unsigned char* data, size_t size, size_t count, std::vector<unsigned char>* out);

// Packs `size` bytes with `method` (1 or 2) into *out, a whole file with its
// header. Flag bits are written as 0, the chunk count exactly (method 2 uses
// at most 255 chunks; method 1 writes 255 where a huge input needs more,
// a count its decoders do not use), and method 2 ends with the bit after the
// last chunk's end.
//   RNC_OK; RNC_UNKNOWN_METHOD; RNC_EMPTY (size 0); RNC_TOO_LARGE (size above
//   RNC_MAX_UNPACKED); RNC_NO_MEMORY; RNC_PACK_FAULT where method 1's chunks
//   did not fill the places counted for them (a fault of the packer, never
//   seen). *out is left empty on every failure.
int rnc_pack(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out);

// rnc_pack with the match search spread over up to `threads` threads, in
// segments of at least `segment` bytes (rnc_pack: the processors the process
// may use, 1 MiB). The packed bytes are the same for every thread count and
// segment size: 1 thread is the sequential packer.
int rnc_pack_threads(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out,
                     unsigned threads, size_t segment);

// rnc_pack_threads, and the packed file then unpacked and compared with the
// input before it is given out: with method 1 chunk by chunk on the same
// threads, each chunk from the place the packer gave it and found to end
// where the next one starts, with method 2 as a whole. Memory: a chunk and
// its window a thread, or with method 2 the input's size.
//   the codes of rnc_pack; RNC_PACK_FAULT when the file does not unpack to
//   the input (a fault of the packer). *out is left empty on every failure.
int rnc_pack_checked(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out);
int rnc_pack_checked_threads(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out,
                             unsigned threads, size_t segment);

// A short English description of a result code ("the packed data's CRC does
// not match"), for messages; "unknown result" for a value not listed above.
const char* rnc_result_text(int result);

#endif
