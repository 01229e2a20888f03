// The JTY/TAB driver over arbitrary TAB and JTY files: one item per 16-byte
// entry, each skipped or of exactly its entry's size.
#include "fuzz/fuzz_support.h"
#include "tools/pixdumpj/pixdumpj.h"

// Writes the input out as a TAB and a JTY file, reads the index alone, then builds the image list
// from both and checks each item against fields decoded here from the raw TAB bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const fuzzsup::PairFiles files = fuzzsup::write_pair_files(raw, size, 1023, "jty");

    JTYTABFILE index;
    FUZZ_CHECK(read_jtytabfile_data(&index, files.tab_path.c_str()) == 0);
    // A trailing partial entry is not counted: 40 bytes give 2 entries.
    FUZZ_CHECK(index.count == int32_t(files.tab.size() / 16) && index.items.size() == files.tab.size() / 16);
    free_jtytabfile_data(&index);

    IMAGELIST images;
    FUZZ_CHECK(create_images_jtytab_idx(&images, files.data_path.c_str(), files.tab_path.c_str(),
                                        int(files.data.size() & 1)) == 0);
    FUZZ_CHECK(images.count == files.tab.size() / 16 && images.items.size() == images.count);
    for (uint32_t k = 0; k < images.count; ++k) {
        const IMAGEITEM& item = images.items[k];
        const unsigned char* entry = &files.tab[16 * size_t(k)];
        // Little-endian, so bytes 16, 1, 0, 0 give 272; the cast keeps a top byte of 128 or more
        // from overflowing int.
        const uint32_t offset = entry[0] | (entry[1] << 8) | (entry[2] << 16) | (uint32_t(entry[3]) << 24);
        if (offset >= files.data.size() || entry[4] == 0 || entry[5] == 0) {
            FUZZ_CHECK(item.width == 0 && item.data.empty());
            continue;
        }
        FUZZ_CHECK(item.width == entry[4] && item.height == entry[5]);
        FUZZ_CHECK(item.data.size() == size_t(item.width) * item.height && item.alpha.size() == item.data.size());
        // Alpha 255 requires index 0, but index 0 may also appear with alpha 0.
        for (size_t i = 0; i < item.data.size(); ++i)
            FUZZ_CHECK(item.alpha[i] == 0 || (item.alpha[i] == 255 && item.data[i] == 0));
    }
    return 0;
}
