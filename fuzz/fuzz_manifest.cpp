// The reader of pixdump.json over arbitrary bytes: one of its result codes,
// and a problem said for every refusal; what it reads holds what a manifest
// promises (entries in TAB order, sizes within a TAB entry's byte, offsets
// within their kind's range, shares of an earlier entry with the same
// offset), and written again by the manifest writer reads back the same.
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/pixdump/shared/manifest/manifest_write.h"
#include "tools/pixdump/shared/manifest/manifest_read.h"

using pixdump::Manifest;
using pixdump::manifest_tail;
using pixdump::ManifestEntry;
using pixdump::ManifestHead;

namespace {

bool same_entry(const ManifestEntry& a, const ManifestEntry& b)
{
    return a.entry.number == b.entry.number && a.entry.offset == b.entry.offset && a.entry.width == b.entry.width &&
           a.entry.height == b.entry.height && a.entry.bytes == b.entry.bytes && a.entry.status == b.entry.status &&
           a.file == b.file && a.mask == b.mask && a.transparent == b.transparent && a.shares == b.shares;
}

void check_promises(const Manifest& manifest)
{
    const pixdump::PairKind kind = manifest.head.kind;
    FUZZ_CHECK(kind != pixdump::PairKind::Unknown);
    // The walk's kinds hold signed 32-bit offsets, the others unsigned.
    const bool signed_offsets = pixdump::pair_kind(kind).walk_statuses;
    for (size_t k = 0; k < manifest.entries.size(); ++k) {
        const ManifestEntry& m = manifest.entries[k];
        const PAIR_ENTRY& e = m.entry;
        FUZZ_CHECK(e.number == k);
        FUZZ_CHECK(e.width <= 255 && e.height <= 255);
        FUZZ_CHECK((e.width >= 0 && e.height >= 0) || e.status == entry::Status::End);
        FUZZ_CHECK(signed_offsets ? e.offset >= INT32_MIN && e.offset <= INT32_MAX
                                  : e.offset >= 0 && e.offset <= UINT32_MAX);
        FUZZ_CHECK(e.status != entry::Status::End || k + 1 == manifest.entries.size());
        FUZZ_CHECK(m.transparent >= -1 && m.transparent <= 255);
        FUZZ_CHECK(m.shares < int64_t(k));
        if (m.shares >= 0)
            FUZZ_CHECK(manifest.entries[size_t(m.shares)].entry.offset == e.offset);
        for (const std::string* name : {&m.file, &m.mask})
            FUZZ_CHECK(name->find('/') == std::string::npos && name->find('\\') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    Manifest manifest;
    std::string problem;
    const pixdump::ManifestRead result = parse_manifest(raw, size, &manifest, &problem);
    FUZZ_CHECK((result == pixdump::ManifestRead::Ok) == problem.empty());
    if (result != pixdump::ManifestRead::Ok) {
        FUZZ_CHECK(manifest.entries.empty());
        return 0;
    }
    check_promises(manifest);
    std::string text = manifest_head(manifest.head);
    for (size_t k = 0; k < manifest.entries.size(); ++k)
        text += manifest_entry(manifest.entries[k], k == 0);
    text += manifest_tail(!manifest.entries.empty());
    Manifest again;
    FUZZ_CHECK(parse_manifest(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &again, &problem) ==
               pixdump::ManifestRead::Ok);
    const ManifestHead& a = manifest.head;
    const ManifestHead& b = again.head;
    FUZZ_CHECK(a.kind == b.kind && a.tab == b.tab && a.pixels == b.pixels && a.palette == b.palette &&
               a.full_range == b.full_range && a.pictures == b.pictures);
    FUZZ_CHECK(again.entries.size() == manifest.entries.size());
    for (size_t k = 0; k < manifest.entries.size(); ++k)
        FUZZ_CHECK(same_entry(manifest.entries[k], again.entries[k]));
    return 0;
}
