// The readers of files held in memory (as an RNC file is, once unpacked)
// against the file readers over the same bytes: the DAT and JTY pairs'
// index, the pixel file and the INF group table load the same records.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "picpair8/pair_format.h"
#include "picpair8/pair_index.h"
#include "picpair8/picpair8.h"
#include "tools/actordump/levsprites.h"

// Treats one input as a TAB of either kind, a pixel file and an INF table in turn, loading it each
// time once from a work file and once from memory. The two loads must agree on result and records.
// Sizes, counts and index entries are also worked out from the raw bytes, so an error common to
// both loads of these shows too.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const fuzzsup::Bytes bytes(raw, raw + size);
    const std::string name = fuzzsup::write_work_file("f.bin", bytes);

    for (const PAIR_FORMAT* format : {&kDatPair, &kJtyPair}) {
        PAIR_INDEX from_file, from_memory;
        const int file_result = read_pair_index(&from_file, name.c_str(), *format);
        const int memory_result = parse_pair_index(&from_memory, bytes.data(), bytes.size(), *format);
        FUZZ_CHECK(file_result == memory_result);
        FUZZ_CHECK(from_file.count == from_memory.count && from_file.filelength == from_memory.filelength);
        FUZZ_CHECK(from_file.entries == from_memory.entries);
        FUZZ_CHECK(from_memory.filelength == size);
        // Signed, because a file too short for its leading entry goes below zero: with 6-byte
        // entries and one leading, 20 bytes give 3 - 1 = 2, but 4 bytes give 0 - 1 = -1.
        FUZZ_CHECK(from_memory.count == int32_t(size / format->entry_size) - int32_t(format->leading_entries));
        // Entries are looked at only after a successful load; for other results it is enough that
        // both readers agree.
        if (memory_result == LOAD_OK) {
            FUZZ_CHECK(from_memory.entries.size() == size_t(from_memory.count) * kPackedEntrySize);
            for (int32_t k = 0; k < from_memory.count; ++k) {
                const TABFILE_ITEM item = pair_index_entry(from_memory, uint32_t(k));
                // Entry k of the index lies past the leading entries in the file, so these are
                // added before scaling.
                const unsigned char* entry =
                    raw + (size_t(k) + format->leading_entries) * format->entry_size;
                FUZZ_CHECK(item.offset == (entry[0] | entry[1] << 8 | entry[2] << 16 | uint32_t(entry[3]) << 24));
                FUZZ_CHECK(item.width == entry[4] && item.height == entry[5]);
            }
        }
    }

    DATFILE from_file, from_memory;
    FUZZ_CHECK(read_datfile_data(&from_file, name.c_str()) == LOAD_OK);
    // make_datfile is handed a buffer of its own, as `bytes` is still needed for the comparison
    // and the INF table below.
    ByteBuffer copy(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    FUZZ_CHECK(make_datfile(&from_memory, std::move(copy)) == LOAD_OK);
    FUZZ_CHECK(from_file.count == from_memory.count && from_file.filelength == from_memory.filelength);
    FUZZ_CHECK(from_memory.data.size() == size && std::equal(bytes.begin(), bytes.end(), from_memory.data.begin()));
    // With both ends given, std::equal compares the lengths too.
    FUZZ_CHECK(std::equal(from_file.data.begin(), from_file.data.end(), from_memory.data.begin(),
                          from_memory.data.end()));

    LEVSPRITESINF table_file, table_memory;
    const int inf_file = read_levsprites_inf(&table_file, name.c_str());
    const int inf_memory = parse_levsprites_inf(&table_memory, bytes.data(), bytes.size());
    FUZZ_CHECK(inf_file == inf_memory && inf_memory == LOAD_OK);
    FUZZ_CHECK(table_file.count == table_memory.count && table_file.groups == table_memory.groups);
    // One more than the whole 32-bit values, as group 0 starts at 0 without a value in the file:
    // 10 bytes give 2 + 1 = 3.
    FUZZ_CHECK(table_memory.count == size / 4 + 1);
    return 0;
}
