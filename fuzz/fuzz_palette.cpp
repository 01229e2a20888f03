// The palette loader over files of any length: 0 for 768 bytes or more with
// the first 768 in the buffer, 2 below with what was read, nothing written
// past the buffer.
#include <cstring>

#include "common/palette.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const fuzzsup::Bytes file(raw, raw + size);
    const std::string name = fuzzsup::write_work_file("f.pal", file);
    fuzzsup::Bytes palette(768 + 8, 0xA5);
    const int32_t result = read_palette_rgb(palette.data(), name.c_str(), 256);
    FUZZ_CHECK(result == (size >= 768 ? 0 : 2));
    const size_t used = size < 768 ? size : 768;
    FUZZ_CHECK(used == 0 || memcmp(palette.data(), raw, used) == 0);
    for (size_t i = used; i < palette.size(); ++i)
        FUZZ_CHECK(palette[i] == 0xA5);
    return 0;
}
