// pixdump list: what a pair holds, entry by entry, as a table or as the
// JSON of pixdump.json; it writes nothing.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "tools/modern/messages.h"
#include "tools/pixdump/list/list.h"
#include "tools/pixdump/shared/manifest/manifest_write.h"
#include "tools/pixdump/pair/pair_extras.h"
#include "tools/pixdump/pair/inf_groups.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/shared/damage_report.h"

using pixdump::manifest_entry;
using pixdump::ManifestEntry;
using pixdump::OpenedPair;
using pixdump::shared_with;
using pixdump::SharedOffsets;

namespace {

// A negative field prints as "-", so width -1 and height 20 give "- x 20".
std::string size_text(const PAIR_ENTRY& entry)
{
    const auto side = [](int32_t value) { return value < 0 ? std::string("-") : std::to_string(value); };
    return side(entry.width) + " x " + side(entry.height);
}

// At least eight hex digits, with the sign put in front by hand because %x takes unsigned values:
// 4096 gives "00001000", -1 gives "-00000001".
std::string offset_text(int64_t offset)
{
    char text[24];
    if (offset < 0)
        snprintf(text, sizeof text, "-%08" PRIx64, static_cast<uint64_t>(-offset));
    else
        snprintf(text, sizeof text, "%08" PRIx64, static_cast<uint64_t>(offset));
    return text;
}

// Receives the entries of the walk one at a time and prints each at once, as a table row or a JSON
// object. `offsets` must be filled and `pair` set before the walk starts, since take() reads them.
struct ListSink : EntrySink {
    bool json = false;
    bool any = false;
    SharedOffsets offsets;
    const pixdump::OpenedPair* pair = nullptr;

    // The listing needs only the TAB fields and the status, so take() ignores its picture
    // argument.
    bool wants_pixels(uint32_t) override { return false; }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE*) override
    {
        // Negative when the entry shares its offset with no other one to name.
        const int64_t shares = shared_with(offsets, entry);
        if (json) {
            ManifestEntry line;
            line.entry = entry;
            line.shares = shares;
            // Null where the entry has no such bytes; tab_rest then stays empty.
            if (const unsigned char* rest = pixdump::jty_rest(*pair, entry.number))
                line.tab_rest.assign(rest, rest + pixdump::kJtyRestSize);
            // `!any` is true for the first entry alone, which lets the writer tell it from those
            // that follow.
            fputs(manifest_entry(line, !any).c_str(), stdout);
        } else {
            std::string status = entry::status_name(entry.status);
            if (shares >= 0)
                status += ", same offset as " + std::to_string(shares);
            printf("%6lu  %9s  %9s  %7lu  %s\n", static_cast<unsigned long>(entry.number),
                   offset_text(entry.offset).c_str(), size_text(entry).c_str(), static_cast<unsigned long>(entry.bytes),
                   status.c_str());
        }
        any = true;
    }
};

}  // namespace

// Opens the pair, collects the offsets, prints the head, walks the entries through the sink and
// prints the tail. Failures up to the head return before anything is listed on standard output.
int pixdump::run_list(const ListOptions& options)
{
    OpenedPair pair;
    if (const int failed = find_and_open_pair(options.pair, options.kind, &pair))
        return failed;
    ListSink sink;
    sink.json = options.json;
    sink.pair = &pair;
    if (!collect_offsets(&pair, &sink.offsets))
        return PIXDUMP_EXIT_FAILED;
    if (options.json) {
        ManifestHead head;
        head.kind = pair.kind;
        head.tab = pair.files.tab;
        head.pixels = pair.files.pixel;
        head.tab_rnc = pair.tab_rnc;
        head.pixels_rnc = pair.pixel_rnc;
        const PairExtras extras = pair_extras(pair);
        head.tab_leading = extras.leading;
        head.tab_tail = extras.tail;
        head.pixels_word = extras.word;
        std::string inf;
        LEVSPRITESINF groups;
        // The INF file is optional: when none is found beside the pair, the head simply has no
        // groups.
        if (pixdump::find_inf("", pair.files.base, &inf) == pixdump::InfFind::Found) {
            std::vector<unsigned char> tail;
            uint64_t values = 0;
            const pixdump::InfRead read = pixdump::read_inf(inf, &groups, &tail, &values);
            if (read == pixdump::InfRead::Failed)
                return PIXDUMP_EXIT_FAILED;
            // Too many groups do not end the run: that is reported, and the listing goes on
            // without them.
            if (read == pixdump::InfRead::TooMany)
                pixdump::report_too_many_groups(inf, "not recorded in " + std::string(kManifestName), values);
            else
                record_groups(inf, groups, tail, &head);
        }
        fputs(manifest_head(head).c_str(), stdout);
    } else {
        printf("%s pair %s, %s: %s\n", pair_kind_name(pair.kind), modern::escaped(pair.files.tab).c_str(),
               modern::escaped(pair.files.pixel).c_str(), modern::counted(pair.count, "entry", "entries").c_str());
        printf("%6s  %9s  %9s  %7s  %s\n", "number", "offset", "size", "bytes", "status");
    }
    const pixdump::EntriesResult walked = run_pair_entries(&pair, sink);
    // Printed even when the walk ended early, so that the JSON is still closed; the exit code
    // below carries the failure.
    if (options.json)
        fputs(manifest_tail(sink.any).c_str(), stdout);
    return report_walk_end(walked, pair, false) ? PIXDUMP_EXIT_FAILED : PIXDUMP_EXIT_OK;
}
