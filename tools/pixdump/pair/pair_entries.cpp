#include "tools/pixdump/pair/pair_entries.h"

#include "picpair8/pair_driver.h"
#include "picpair8/pair_format.h"
#include "tools/pixdump4/walk4.h"

namespace {

struct PASS_8BPP_SINK : PAIR_SINK {
    ENTRY_SINK* sink = nullptr;

    int want(uint32_t picnum, const TABFILE_ITEM&) override
    {
        if (!sink->wants_pixels(picnum))
            return PICTURE_DECODE;
        return PICTURE_DECODE | PICTURE_INDICES | (sink->wants_mask() ? PICTURE_MASK : 0);
    }
    void take(PAIR_PICTURE& p) override
    {
        PAIR_ENTRY entry;
        entry.number = p.picnum;
        entry.offset = p.entry.offset;
        entry.width = int32_t(p.entry.width);
        entry.height = int32_t(p.entry.height);
        entry.bytes = p.consumed;
        entry.status = p.status;
        if (!entry::decoded(entry.status) || p.image == nullptr) {
            sink->take(entry, nullptr);
            return;
        }
        ENTRY_PICTURE picture;
        picture.width = p.image->width;
        picture.height = p.image->height;
        picture.indices = p.image->data.data();
        picture.mask = sink->wants_mask() ? p.image->alpha.data() : nullptr;
        picture.background = 0;
        sink->take(entry, &picture);
    }
};

int run_8bpp(OPENED_PAIR* pair, ENTRY_SINK& sink)
{
    const PAIR_FORMAT& format = pair->kind == PAIR_KIND_JTY ? kJtyPair : kDatPair;
    PASS_8BPP_SINK pass_sink;
    pass_sink.sink = &sink;
    PAIR_SUMMARY summary;
    PAIR_PASS pass;
    if (start_pair_pass(&pass, format, &pair->dat, pair->index.filelength, pair->count, 0, pass_sink, &summary)) {
        for (uint32_t picnum = 0; picnum < pair->count; ++picnum)
            pass_pair_picture(&pass, picnum, pair_index_entry(pair->index, picnum));
        finish_pair_pass(&pass);
    }
    return ENTRIES_DONE;
}

struct WALK_4BPP_SINK : PICTURE4_SINK {
    ENTRY_SINK* sink = nullptr;

    int want(int32_t picnum, const TAB4_ENTRY&) override
    {
        if (!sink->wants_pixels(uint32_t(picnum)))
            return PICTURE_DECODE;
        return PICTURE_DECODE | PICTURE_INDICES | (sink->wants_mask() ? PICTURE_MASK : 0);
    }
    static PAIR_ENTRY entry_of(int32_t picnum, const TAB4_ENTRY& tab)
    {
        PAIR_ENTRY entry;
        entry.number = uint32_t(picnum);
        entry.offset = tab.offset;
        entry.width = tab.width;
        entry.height = tab.height;
        return entry;
    }
    void take(const PICTURE4& p) override
    {
        PAIR_ENTRY entry = entry_of(p.picnum, p.entry);
        entry.bytes = p.consumed;
        entry.status = p.status;
        if (p.pixels == nullptr || entry.status == entry::Status::Empty) {
            sink->take(entry, nullptr);
            return;
        }
        ENTRY_PICTURE picture;
        picture.width = uint32_t(p.width);
        picture.height = uint32_t(p.height);
        picture.indices = p.pixels;
        picture.mask = p.mask;
        picture.background = 255;
        sink->take(entry, &picture);
    }
    void ended(int32_t picnum, const TAB4_ENTRY& tab, int) override
    {
        PAIR_ENTRY entry = entry_of(picnum, tab);
        entry.status = entry::Status::End;
        sink->take(entry, nullptr);
    }
};

int run_4bpp(OPENED_PAIR* pair, ENTRY_SINK& sink)
{
    WALK_4BPP_SINK walk_sink;
    walk_sink.sink = &sink;
    uint32_t total = 0;
    const int end = walk_tab_4bpp_in_memory(pair->tab_bytes.data(), pair->tab_bytes.size(), pair->dat_bytes.data(),
                                            int32_t(pair->dat_bytes.size()), walk_sink, &total, 0);
    return end == WALK4_NO_MEMORY ? ENTRIES_NO_MEMORY : ENTRIES_DONE;
}

}  // namespace

int run_pair_entries(OPENED_PAIR* pair, ENTRY_SINK& sink)
{
    if (pair->kind == PAIR_KIND_4BPP)
        return run_4bpp(pair, sink);
    return run_8bpp(pair, sink);
}
