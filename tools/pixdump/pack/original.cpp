// pack's original pair: --base, or the pair the manifest names. Read when
// entries are kept from it (the folder has no picture for them) or when a
// picture may be matched by its colours to a palette that holds a colour
// twice, where the original's index decides the tie.
#include <filesystem>

#include "formats/colour_match.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pack/pack_run.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

namespace {

// "entry 4", "entries 0 to 2 and 6 to 32", "entries 1, 3 to 5, 9 and 2 more runs"
std::string entries_text(const std::vector<uint32_t>& numbers)
{
    constexpr size_t kRunsSaid = 4;
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t n : numbers) {
        if (!runs.empty() && runs.back().second + 1 == n)
            runs.back().second = n;
        else
            runs.emplace_back(n, n);
    }
    if (numbers.size() == 1)
        return "entry " + std::to_string(numbers[0]);
    std::string text = "entries ";
    const size_t said = runs.size() > kRunsSaid ? kRunsSaid - 1 : runs.size();
    for (size_t i = 0; i < said; ++i) {
        if (i != 0)
            text += i + 1 == runs.size() ? " and " : ", ";
        text += std::to_string(runs[i].first);
        if (runs[i].second != runs[i].first)
            text += " to " + std::to_string(runs[i].second);
    }
    if (said < runs.size())
        text += " and " + std::to_string(runs.size() - said) + " more runs";
    return text;
}

bool ties_possible(const PackRun& run)
{
    if (!run.colours_known)
        return false;
    pixfmt::MatchPalette palette;
    palette.colours = run.pair_colours;
    palette.drawable = pixdump::pair_kind(run.kind).colours;
    palette.transparent = pixdump::pair_kind(run.kind).transparent;
    return pixfmt::palette_has_ties(palette);
}

}  // namespace

int read_original(PackRun* run)
{
    std::vector<uint32_t> kept;
    bool files = false;
    for (uint32_t k = 0; k < run->plan.size(); ++k) {
        if (run->plan[k].source == Source::Kept)
            kept.push_back(k);
        files = files || run->plan[k].source == Source::File;
    }
    const bool ties = files && ties_possible(*run);
    const char* have = kept.size() == 1 ? " has" : " have";
    const std::string& base = run->options->base;
    run->ties = ties;
    // --base is read for what its TAB and pixel file hold beside the
    // pictures too, and the original of a picture file for the
    // transparency it had.
    if (kept.empty() && !files && base.empty())
        return PIXDUMP_EXIT_OK;
    const ManifestHead& head = run->manifest.head;
    PairFiles pair_files;
    if (!base.empty()) {
        const pixdump::FindResult found = find_pair(base, pixdump::PairKind::Unknown, &pair_files);
        if (found != pixdump::FindResult::Found)
            return found == pixdump::FindResult::Usage ? PIXDUMP_EXIT_USAGE : PIXDUMP_EXIT_FAILED;
    } else if (!find_manifest_pair(head, std::filesystem::path(run->manifest_path).parent_path().string(),
                                   &pair_files)) {
        if (kept.empty())
            return PIXDUMP_EXIT_OK;
        const bool one = kept.size() == 1;
        const std::string tab = head.tab.empty() ? std::string("unnamed") : head.tab;
        modern::report(kProgram, run->manifest_path, entries_text(kept) + have + " no picture in " + where(run->dir),
                       std::string(one ? "the pair it was" : "the pair they were") + " extracted from, " + tab +
                           ", is not found; name it with --base to fill " + (one ? "it" : "them") + " from it");
        return PIXDUMP_EXIT_FAILED;
    }
    const pixdump::PairKind kind = !base.empty() ? pixdump::PairKind::Unknown : head.kind;
    // For ties, the transparency of the originals (or --base's bytes beside
    // the pictures) alone the pair is opened when a picture is first matched by
    // its colours, and its pictures decoded one by one as they are needed.
    // A tie picks one of two entries of one colour, so a pair that is no
    // longer the one extracted from changes no colour.
    if (kept.empty()) {
        defer_reference_pair(pair_files, kind, &run->original);
        run->have_original = true;
        return PIXDUMP_EXIT_OK;
    }
    std::vector<Want> wants(run->plan.size(), Want::Nothing);
    for (uint32_t k : kept)
        wants[k] = Want::Bytes;
    switch (read_reference_pair(pair_files, kind, wants, &run->original)) {
    case ReferenceResult::Read:
        break;
    case ReferenceResult::Unreadable:
    case ReferenceResult::NoMemory:
        return PIXDUMP_EXIT_FAILED;
    }
    const ReferencePair& original = run->original;
    if (base.empty()) {
        const int64_t differs = first_difference(original, run->manifest);
        if (differs >= 0) {
            modern::report(kProgram, run->manifest_path,
                           entries_text(kept) + have + " no picture in " + where(run->dir),
                           pair_files.tab + ", the pair they were extracted from, has changed since (entry " +
                               std::to_string(differs) + " differs); name the original with --base to fill them");
            return PIXDUMP_EXIT_FAILED;
        }
    } else if (!pixdump::same_encoding(original.kind, run->kind)) {
        modern::report_usage(kProgram, "--base " + base + ": a " + pair_kind_name(original.kind) + " pair, and " +
                                           pair_kind_name(run->kind) + " pictures are packed");
        return PIXDUMP_EXIT_USAGE;
    } else if (kept.back() >= original.entries.size()) {
        modern::report(kProgram, pair_files.tab, "cannot fill entry " + std::to_string(kept.back()),
                       "it holds " + std::to_string(original.entries.size()) + " entries");
        return PIXDUMP_EXIT_FAILED;
    }
    run->have_original = true;
    return PIXDUMP_EXIT_OK;
}

}  // namespace pixdump::pack
