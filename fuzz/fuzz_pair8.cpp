// The 8bpp pair driver and list builder over arbitrary TAB and DAT files:
// results only from the specified set; on success one item per TAB entry,
// each skipped (0 x 0, no buffers) or holding exactly width x height bytes;
// reports switched off change nothing; a sink that measures only sees the
// same statuses and sizes as the list keeps.
#include "fuzz/fuzz_support.h"
#include "picpair8/pair_driver.h"
#include "picpair8/picpair8.h"

namespace {

struct Measured : PICTURE_SINK {
    std::vector<PAIR_ENTRY> pictures;
    int want(const PAIR_ENTRY&) override { return PICTURE_DECODE; }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        FUZZ_CHECK(picture == nullptr);
        FUZZ_CHECK(entry.number == pictures.size());
        pictures.push_back(entry);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const fuzzsup::PairFiles files = fuzzsup::write_pair_files(raw, size, 511, "dat");

    IMAGELIST reported, silent;
    const int result = create_images_dattab_idx(&reported, files.data_path.c_str(), files.tab_path.c_str(), 1);
    const int silent_result = create_images_dattab_idx(&silent, files.data_path.c_str(), files.tab_path.c_str(), 0);
    FUZZ_CHECK(result == silent_result);
    FUZZ_CHECK(result == 0 || result == 19);  // both files exist; a short TAB fails with 19
    FUZZ_CHECK((result == 19) == (files.tab.size() < 6));
    if (result != 0) {
        FUZZ_CHECK(reported.count == 0 && reported.items.empty());
        return 0;
    }
    FUZZ_CHECK(reported.count == files.tab.size() / 6 - 1);
    FUZZ_CHECK(reported.items.size() == reported.count);
    for (uint32_t k = 0; k < reported.count; ++k) {
        const IMAGEITEM& item = reported.items[k];
        const unsigned char* entry = &files.tab[6 + 6 * size_t(k)];
        const uint32_t offset = entry[0] | (entry[1] << 8) | (entry[2] << 16) | (uint32_t(entry[3]) << 24);
        const bool skipped = offset >= files.data.size() || entry[4] == 0 || entry[5] == 0;
        if (skipped) {
            FUZZ_CHECK(item.width == 0 && item.height == 0 && item.data.empty() && item.alpha.empty());
        } else {
            FUZZ_CHECK(item.width == entry[4] && item.height == entry[5]);
            FUZZ_CHECK(item.data.size() == size_t(item.width) * item.height);
            FUZZ_CHECK(item.alpha.size() == item.data.size());
        }
        FUZZ_CHECK(item.data == silent.items[k].data && item.alpha == silent.items[k].alpha);
    }
    Measured measured;
    PAIR_SUMMARY summary;
    FUZZ_CHECK(run_pair_driver(kDatPair, files.data_path.c_str(), files.tab_path.c_str(), 0, measured, &summary) == 0);
    FUZZ_CHECK(measured.pictures.size() == reported.count && summary.count == reported.count);
    uint32_t readcount = 2;
    for (uint32_t k = 0; k < reported.count; ++k) {
        const PAIR_ENTRY& p = measured.pictures[k];
        const IMAGEITEM& item = reported.items[k];
        const bool skipped = p.status == entry::Status::Skipped;
        FUZZ_CHECK(skipped == item.data.empty());
        FUZZ_CHECK(skipped == (p.bytes == 0));
        readcount += p.bytes;
    }
    FUZZ_CHECK(summary.readcount == readcount);
    free_dattab_images(&reported);
    FUZZ_CHECK(reported.count == 0 && reported.items.empty());
    return 0;
}
