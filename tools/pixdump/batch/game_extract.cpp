// pixdump extract GAMEDIR: every pair of a game folder into
// OUT/<its folder>/<its base name>/, each exactly as `pixdump extract PAIR`
// writes it (the one extraction, run_extract, is called for each), the
// pairs on -j workers at once. A pair is written into a folder of its own
// in the run's work folder, OUT/.pixdump-work/, and renamed into place once
// its manifest is written, so that a stopped run leaves every finished
// pair's folder whole and no unfinished one under a pair's name. The work
// folder is the one name under OUT no pair may have (such a pair fails,
// named), so no pair's folder is ever taken for a leftover. A re-run takes
// away the leftovers, skips the pairs whose folder holds a complete
// extraction of the same input, and refuses every other folder that is in
// the way unless --force.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "common/name_lookup.h"
#include "common/output_file.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/batch/game_folder.h"
#include "tools/pixdump/batch/game_page.h"
#include "tools/pixdump/batch/game_setup.h"
#include "tools/pixdump/batch/job_progress.h"
#include "tools/pixdump/batch/output_check.h"
#include "tools/pixdump/batch/game_command.h"
#include "tools/pixdump/extract/encode_pool.h"
#include "tools/pixdump/extract/folder_lock.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pair/pair_files.h"
#include "tools/pixdump/preview/gallery.h"
#include "tools/pixdump/program.h"

using pixdump::output_path;

namespace {

namespace fs = std::filesystem;
using batch::FoundPair;
using batch::PairState;
using batch::PaletteChoice;
using batch::PaletteRuleUsed;

// The folder under OUT where each pair is written before it takes its name.
constexpr const char* kWorkFolder = ".pixdump-work";

// How often the progress line is redrawn.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

// The most bytes of pair files the workers hold at once, read whole and
// unpacked (an RNC file may unpack to 1 GiB from a few KiB): without it six
// such pairs on six workers held 6.9 GB. PIXDUMP_MEMORY (bytes) sets another.
constexpr uint64_t kHeldBudget = uint64_t{1} << 30;

// The room the workers share for the pair files they hold. A worker takes
// its pair's share before reading a byte of it, and waits while the others
// hold too much to leave it that; a pair larger than the whole budget waits
// until it has the room to itself. Shares are granted in the order asked,
// so that a large pair is not passed over for ever by smaller ones.
class HeldRoom {
public:
    explicit HeldRoom(uint64_t budget) : budget_(budget) {}

    void take(uint64_t bytes)
    {
        std::unique_lock<std::mutex> hold(lock_);
        const uint64_t ticket = next_ticket_++;
        changed_.wait(
            hold, [&] { return ticket == serving_ && (held_ == 0 || (held_ <= budget_ && bytes <= budget_ - held_)); });
        held_ += bytes;
        ++serving_;
        changed_.notify_all();
    }

    void give_back(uint64_t bytes)
    {
        std::lock_guard<std::mutex> hold(lock_);
        held_ -= bytes;
        changed_.notify_all();
    }

private:
    const uint64_t budget_;
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t held_ = 0;
    uint64_t next_ticket_ = 0;
    uint64_t serving_ = 0;
};

// A share of the room, given back when it goes.
class HeldShare {
public:
    HeldShare(HeldRoom* room, uint64_t bytes) : room_(room), bytes_(bytes) { room_->take(bytes_); }
    ~HeldShare() { room_->give_back(bytes_); }
    HeldShare(const HeldShare&) = delete;
    HeldShare& operator=(const HeldShare&) = delete;

private:
    HeldRoom* room_;
    uint64_t bytes_;
};

enum class Outcome {
    Pending,
    Written,    // extracted now
    Already,    // its folder held a complete extraction of the same input
    Failed,     // unreadable, a failure while extracting, or a folder in the way
    NoPalette,  // no rule chose a palette
    NoPair,     // only looks like a pair: left alone
};

struct PairJob {
    size_t pair = 0;     // in the setup's pairs
    std::string dir;     // its output folder
    uint64_t bytes = 0;  // its pixel file's, to start the largest first
    Outcome outcome = Outcome::Pending;
    std::string problem;  // why it failed or was left out
    pixdump::ExtractTally tally;
    std::atomic<uint64_t> done{0};  // pictures counted by its extraction
    double seconds = 0;
};

struct GameRun {
    const pixdump::ExtractOptions* options = nullptr;
    const batch::GameSetup* setup = nullptr;
    std::vector<std::unique_ptr<PairJob>> jobs;  // in the pairs' order
    std::vector<PairJob*> queue;                 // the jobs to run, the largest first
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    unsigned running = 0;
    unsigned encode_workers = 0;  // PNG encoding threads of each pair besides its worker
    HeldRoom* room = nullptr;     // for the pair files the workers hold
};

std::string pair_dir(const std::string& out, const FoundPair& pair, const std::string& prefix, const char* suffix)
{
    const std::string name = prefix + pair.base + suffix;
    return output_path(out, pair.folder.empty() ? name : pair.folder + "/" + name);
}

// Where pair `index` of the game is written before it takes its name.
std::string work_dir(const std::string& out, size_t index)
{
    return output_path(output_path(out, kWorkFolder), std::to_string(index));
}

// Whether `relative` (under OUT) is the folder of a pair of the game or
// holds one.
bool holds_a_pairs_folder(const batch::GameFolder& game, const std::string& relative)
{
    const auto at =
        std::lower_bound(game.pairs.begin(), game.pairs.end(), relative,
                         [](const FoundPair& pair, const std::string& key) { return batch::pair_key(pair) < key; });
    for (auto it = at; it != game.pairs.end() && batch::pair_key(*it).compare(0, relative.size(), relative) == 0;
         ++it) {
        const std::string key = batch::pair_key(*it);
        if (key.size() == relative.size() || key[relative.size()] == '/')
            return true;
    }
    return false;
}

// Earlier versions wrote a pair into ".SPR8.pixdump-partial" beside its
// folder; such a leftover of a stopped run goes, unless it is (or holds)
// the folder of a pair of this game, which may be named so.
void remove_old_leftover(const GameRun& run, const FoundPair& pair)
{
    const std::string name = "." + pair.base + ".pixdump-partial";
    const std::string relative = pair.folder.empty() ? name : pair.folder + "/" + name;
    if (holds_a_pairs_folder(run.setup->game, relative))
        return;
    const std::string path = output_path(run.options->dir, relative);
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(fs::path(path), error)))
        output_remove_stale_folder(path, &error);
}

// Takes away a leftover of a stopped run; false when it cannot.
bool remove_partial(const std::string& dir)
{
    std::error_code error;
    return output_remove_stale_folder(dir, &error) == OUTPUT_OK;
}

void fail(PairJob* job, const std::string& problem)
{
    job->outcome = Outcome::Failed;
    job->problem = problem;
}

// `word` as a shell reads it back: as it is where it holds only characters
// no shell treats specially, else in single quotes.
std::string shell_word(const std::string& word)
{
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_./,:=@%+-") == std::string::npos;
    if (plain)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The run that redoes the pair `key` alone, into the same folder with the
// same choices: the options that decide what a pair's folder holds, then
// --force --pairs KEY.
std::string redo_command(const pixdump::ExtractOptions& top, const std::string& key)
{
    std::string command = std::string(kProgram) + " extract";
    if (top.format != pixdump::PictureFormat::Png)
        command += " --format " + shell_word(pixdump::picture_format(top.format).name);
    if (top.full_range)
        command += " --full-range";
    if (top.gallery)
        command += " --gallery";
    if (!top.palette.empty())
        command += " -p " + shell_word(top.palette);
    if (!top.palette_map.empty())
        command += " --palettes " + shell_word(top.palette_map);
    return command + " --force --pairs " + shell_word(key) + " -o " + shell_word(top.dir) + " " + shell_word(top.pair);
}

void run_pair(GameRun* run, PairJob* job)
{
    const auto start = std::chrono::steady_clock::now();
    const FoundPair& pair = run->setup->game.pairs[job->pair];
    const PaletteChoice& choice = run->setup->palettes[job->pair];
    pixdump::ExtractOptions options = *run->options;
    options.pair = pair.tab;
    options.kind = pair_kind_name(pair.kind);
    options.palette = choice.path;
    options.palette_choice = batch::palette_reason(choice);
    options.encode_workers = int(run->encode_workers);
    options.quiet = true;
    options.lock = false;  // this run holds OUT, and with it every folder inside
    options.palette_map.clear();
    options.pairs.clear();
    batch::ExpectedExtraction expected{pair.tab,           pair.pixels,
                                       choice.path,        pixdump::picture_format(options.format).name,
                                       options.full_range, options.gallery};
    // Looked at first: what lies behind a link is not looked into either.
    const std::string link = batch::link_below(run->options->dir, batch::pair_key(pair));
    std::string changed;
    const batch::OutputFolder there = run->options->force || !link.empty()
                                          ? batch::OutputFolder::Other
                                          : batch::check_output_folder(job->dir, expected, &changed);
    std::error_code error;
    const bool exists = fs::exists(fs::symlink_status(fs::path(job->dir), error));
    job->tally.pictures_done = &job->done;
    if (!link.empty()) {
        fail(job, link + " is a link");
        modern::report(kProgram, link, "is a link",
                       "a pair's folder is written only into folders of " + run->options->dir +
                           ", not through links; take the link away, or give another -o");
    } else if (there == batch::OutputFolder::SameExtraction) {
        job->outcome = Outcome::Already;
    } else if (there == batch::OutputFolder::InputChanged) {
        // The one folder a user meets after editing a game file: what
        // changed, and the run that redoes this pair without touching the others.
        fail(job, changed.substr(0, changed.find(" (")) + " since " + job->dir + " was written; see the message above");
        modern::report(kProgram, job->dir, "holds the extraction of " + pair.tab + " from before " + changed,
                       "redo this pair alone with " + redo_command(*run->options, batch::pair_key(pair)));
    } else if (exists && !run->options->force) {
        fail(job, "its folder " + job->dir + " holds something else; use --force to replace it");
        modern::report(kProgram, job->dir, "already exists and is not this extraction", "use --force to replace it");
    } else if (exists) {
        options.dir = job->dir;
        options.force = true;
        const HeldShare share(run->room, pair.held);
        if (run_extract(options, &job->tally) == PIXDUMP_EXIT_OK)
            job->outcome = Outcome::Written;
        else
            fail(job, "see the messages above");
    } else {
        const std::string partial = work_dir(run->options->dir, job->pair);
        options.dir = partial;
        options.final_dir = job->dir;
        options.force = false;
        remove_old_leftover(*run, pair);
        bool extracted = false;
        {
            const HeldShare share(run->room, pair.held);
            extracted = run_extract(options, &job->tally) == PIXDUMP_EXIT_OK;
        }
        if (!extracted) {
            fail(job, "see the messages above");
            remove_partial(partial);
        } else {
            fs::create_directories(fs::path(job->dir).parent_path(), error);
            fs::rename(fs::path(partial), fs::path(job->dir), error);
            if (error) {
                fail(job, "cannot put its folder in place: " + error.message());
                modern::report(kProgram, job->dir, "cannot put the folder in place", error.message());
                remove_partial(partial);
            } else {
                job->outcome = Outcome::Written;
            }
        }
    }
    job->done = pair.entries;
    job->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void work(GameRun* run)
{
    for (;;) {
        const size_t k = run->next++;
        if (k >= run->queue.size())
            break;
        PairJob* job = run->queue[k];
        try {
            run_pair(run, job);
        } catch (const std::exception&) {
            fail(job, modern::kOutOfMemory);
            modern::report_out_of_memory(kProgram, run->setup->game.pairs[job->pair].tab, "cannot extract");
        }
    }
    std::lock_guard<std::mutex> hold(run->lock);
    --run->running;
    run->finished.notify_all();
}

uint64_t pictures_done(const GameRun& run)
{
    uint64_t done = 0;
    for (const PairJob* job : run.queue)
        done += job->done;
    return done;
}

// Runs the queue on `workers` threads, drawing the progress line meanwhile.
void run_queue(GameRun* run, unsigned workers, uint64_t total)
{
    batch::JobProgress progress = batch::start_job_progress(total, !run->options->quiet);
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> hold(run->lock);
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads.emplace_back(work, run);
                ++run->running;
            } catch (const std::system_error&) {
                break;  // fewer threads than asked: the ones started share the pairs
            }
        }
    }
    if (threads.empty()) {
        ++run->running;
        work(run);
    }
    {
        std::unique_lock<std::mutex> hold(run->lock);
        while (run->running > 0) {
            run->finished.wait_for(hold, kProgressEvery);
            batch::draw_job_progress(&progress, pictures_done(*run));
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    batch::end_job_progress(&progress);
}

const char* outcome_text(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Written:
        return "written";
    case Outcome::Already:
        return "already extracted";
    case Outcome::Failed:
        return "failed";
    case Outcome::NoPalette:
        return "no palette";
    case Outcome::NoPair:
        return "no pair, left alone";
    case Outcome::Pending:
        break;
    }
    return "not run";
}

void print_table(const GameRun& run)
{
    struct Row {
        std::string cells[7];
    };
    std::vector<Row> rows{{{"pair", "kind", "pictures", "skipped", "damaged", "seconds", "result"}}};
    uint64_t written = 0, failed = 0;
    for (const auto& job : run.jobs) {
        const FoundPair& pair = run.setup->game.pairs[job->pair];
        const bool ran = job->outcome == Outcome::Written;
        std::string result = outcome_text(job->outcome);
        if (!job->problem.empty())
            result += ": " + job->problem;
        char seconds[32];
        snprintf(seconds, sizeof seconds, "%.2f", job->seconds);
        Row row{{batch::pair_key(pair), pair.state == PairState::Pair ? pair_kind_name(pair.kind) : "-",
                 ran ? std::to_string(job->tally.written) : "-", ran ? std::to_string(job->tally.skipped) : "-",
                 ran ? std::to_string(job->tally.damaged) : "-", ran ? seconds : "-", result}};
        // Names are shown as messages show them: a line break or an escape
        // sequence in one never reaches the terminal.
        for (std::string& cell : row.cells)
            cell = modern::escaped(cell);
        rows.push_back(std::move(row));
        written += ran ? job->tally.written : 0;
        failed += job->outcome == Outcome::Failed || job->outcome == Outcome::NoPalette ? 1 : 0;
    }
    size_t width[6] = {0, 0, 0, 0, 0, 0};
    for (const Row& row : rows)
        for (size_t c = 0; c < 6; ++c)
            width[c] = std::max(width[c], row.cells[c].size());
    std::string text;
    for (const Row& row : rows) {
        for (size_t c = 0; c < 6; ++c) {
            const std::string& cell = row.cells[c];
            const std::string pad(width[c] - cell.size(), ' ');
            text += c < 2 ? cell + pad : pad + cell;
            text += "  ";
        }
        text += row.cells[6] + "\n";
    }
    text += std::to_string(written) + (written == 1 ? " picture" : " pictures") + " written, " +
            std::to_string(failed) + (failed == 1 ? " pair" : " pairs") + " failed or without a palette\n";
    const std::vector<std::string>& unread = run.setup->unread_folders;
    if (!unread.empty()) {
        const bool one = unread.size() == 1;
        text += std::to_string(unread.size()) +
                (one ? " folder could not be read, its" : " folders could not be read, their") + " pairs left out:";
        for (const std::string& folder : unread)
            text += " " + modern::escaped(folder);
        text += "\n";
    }
    fputs(text.c_str(), stdout);
}

// Whether OUT/index.html may not be written (reported): a link, a device or
// a folder there, or without --force a file that is not a page a game run
// wrote.
bool top_page_in_the_way(const std::string& path, bool force)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(path), error);
    if (!fs::exists(status))
        return false;
    if (status.type() != fs::file_type::regular) {
        modern::report(kProgram, path, "already exists and is not a regular file", "the page is not written");
        return true;
    }
    if (!force && !batch::is_game_page(path)) {
        modern::report(kProgram, path, "already exists", "use --force to replace it");
        return true;
    }
    return false;
}

// OUT/index.html over every pair whose folder holds a complete extraction
// after the run: written now, skipped as done, or left from an earlier run
// where this one failed or found no palette, for the folder is still there.
bool write_top_page(const GameRun& run)
{
    std::vector<batch::GamePagePair> pairs;
    for (const auto& job : run.jobs) {
        const FoundPair& pair = run.setup->game.pairs[job->pair];
        if (pair.state != PairState::Pair || !batch::link_below(run.options->dir, batch::pair_key(pair)).empty())
            continue;
        if (job->outcome != Outcome::Written && job->outcome != Outcome::Already &&
            !batch::holds_complete_gallery(job->dir))
            continue;
        batch::GamePagePair item;
        item.key = batch::pair_key(pair);
        item.kind = pair_kind_name(pair.kind);
        item.folder = item.key;
        if (batch::sheet_pictures(job->dir, &item.files, &item.pictures))
            pairs.push_back(std::move(item));
    }
    const std::string path = output_path(run.options->dir, preview::kGalleryName);
    if (top_page_in_the_way(path, run.options->force))
        return false;
    const std::string page = batch::build_game_page(run.setup->game.root, pairs);
    int write_error = 0;
    const int saved = save_output_file(path, page.data(), page.size(), OUTPUT_REPLACE, &write_error);
    return modern::report_output(kProgram, path, saved, write_error) == modern::kOutputWritten;
}

// Whether pair `i` of the game has a folder of its base name beside it
// holding pairs, whose folders would lie inside its own (G/X.TAB and
// G/X/Y.TAB: OUT/X/ and OUT/X/Y/).
bool holds_other_pairs(const batch::GameFolder& game, size_t i)
{
    // The pairs are sorted by their keys: those under X/ follow the first
    // key not less than "X/".
    const std::string inside = batch::pair_key(game.pairs[i]) + "/";
    auto it =
        std::lower_bound(game.pairs.begin(), game.pairs.end(), inside,
                         [](const FoundPair& pair, const std::string& key) { return batch::pair_key(pair) < key; });
    for (; it != game.pairs.end() && batch::pair_key(*it).compare(0, inside.size(), inside) == 0; ++it)
        if (it->state == PairState::Pair)
            return true;
    return false;
}

// OUT outside the game folder is not enough: a pair's folder is OUT/<its
// path under GAMEDIR>, which lies inside GAMEDIR where OUT is a folder
// above it of the right name (-o . Q over Q/Q/S.TAB writes Q/S/), and holds
// it where the pair's path leads to it. Either is refused before anything
// is written.
int refuse_pair_folders_in_game(const pixdump::ExtractOptions& options, const batch::GameFolder& game)
{
    for (const FoundPair& pair : game.pairs) {
        if (pair.state != PairState::Pair)
            continue;
        const std::string dir = pair_dir(options.dir, pair, "", "");
        const bool inside = batch::inside_folder(dir, options.pair);
        if (!inside && !batch::inside_folder(options.pair, dir))
            continue;
        modern::report_usage(kProgram, "-o " + options.dir + " puts the folder of " + pair.tab + " at " + dir +
                                           (inside ? ", inside the game folder " : ", around the game folder ") +
                                           options.pair +
                                           ": give a folder outside it, so that the pictures are "
                                           "not written among the game's files");
        return PIXDUMP_EXIT_USAGE;
    }
    return PIXDUMP_EXIT_OK;
}

// kHeldBudget, or the bytes PIXDUMP_MEMORY gives (a whole number above 0).
uint64_t held_budget()
{
    const char* text = std::getenv("PIXDUMP_MEMORY");
    if (text == nullptr || *text < '0' || *text > '9')
        return kHeldBudget;
    char* end = nullptr;
    errno = 0;
    const unsigned long long bytes = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && bytes > 0 ? uint64_t(bytes) : kHeldBudget;
}

// Takes away the work folder's leftovers; false when something that is not
// a folder has its name, or they cannot be taken away (reported).
bool clear_work_folder(const std::string& work)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(work), error);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (status.type() != fs::file_type::directory) {
        modern::report(kProgram, work, "is not a folder",
                       "a run keeps its unfinished pairs there; take it away, or give another -o");
        return false;
    }
    if (output_remove_stale_folder(work, &error) == OUTPUT_OK)
        return true;
    modern::report(kProgram, work, "cannot take away the leftovers of an earlier run", error.message());
    return false;
}

// The options that choose within one pair have no meaning over a folder.
int refuse_pair_options(const pixdump::ExtractOptions& options)
{
    const char* option = !options.pictures.empty() ? "--pictures"
                         : options.has_group       ? "--group"
                         : !options.inf.empty()    ? "--inf"
                         : !options.kind.empty()   ? "--kind"
                                                   : nullptr;
    if (option == nullptr)
        return PIXDUMP_EXIT_OK;
    modern::report_usage(kProgram, std::string(option) + " applies to one pair; " + options.pair +
                                       " is a folder: extract the pair alone to use it");
    return PIXDUMP_EXIT_USAGE;
}

}  // namespace

int pixdump::run_game_extract(const pixdump::ExtractOptions& options)
{
    if (const int refused = refuse_pair_options(options))
        return refused;
    if (options.full_range && !pixdump::picture_format(options.format).scaled_palette) {
        modern::report_usage(
            kProgram, "--full-range applies to PNG files; BMP files are written as the classic tools write them");
        return PIXDUMP_EXIT_USAGE;
    }
    // Pictures written among the game's files would be found as the game's
    // by the next run, and a pair's folder could be one of the game's own.
    if (batch::inside_folder(options.dir, options.pair)) {
        modern::report_usage(kProgram, "-o " + options.dir + " lies inside the game folder " + options.pair +
                                           ": give a folder outside it, so that the pictures are not written "
                                           "among the game's files");
        return PIXDUMP_EXIT_USAGE;
    }
    batch::GameSetup setup;
    if (const int failed =
            batch::set_up_game(options.pair, options.palette, options.palette_map, options.pairs, &setup))
        return failed;
    if (const int refused = refuse_pair_folders_in_game(options, setup.game))
        return refused;
    if (make_output_folder(options.dir) != 0)
        return PIXDUMP_EXIT_FAILED;
    pixdump::FolderLock lock;
    if (!lock_output_folder(kProgram, options.dir, &lock))
        return PIXDUMP_EXIT_FAILED;
    // What the work folder holds now is left by a stopped run: this run
    // holds OUT, so no other is writing there.
    const std::string work = output_path(options.dir, kWorkFolder);
    if (!clear_work_folder(work))
        return PIXDUMP_EXIT_FAILED;
    // Refused before any pair is written, and looked at again once they are.
    if (options.gallery && top_page_in_the_way(output_path(options.dir, preview::kGalleryName), options.force))
        return PIXDUMP_EXIT_FAILED;
    HeldRoom room(held_budget());
    GameRun run;
    run.options = &options;
    run.setup = &setup;
    run.room = &room;
    uint64_t total = 0;
    for (size_t i = 0; i < setup.game.pairs.size(); ++i) {
        const FoundPair& pair = setup.game.pairs[i];
        auto job = std::make_unique<PairJob>();
        job->pair = i;
        job->dir = pair_dir(options.dir, pair, "", "");
        if (pair.state == PairState::NoPair) {
            job->outcome = Outcome::NoPair;
            job->problem = pair.reason;
        } else if (pair.state == PairState::Unreadable) {
            fail(job.get(), pair.reason);
            modern::report(kProgram, pair.tab, "cannot read the pair", pair.reason);
        } else if (names_equal_ignoring_case(pair_key(pair).substr(0, pair_key(pair).find('/')), kWorkFolder)) {
            fail(job.get(),
                 "its folder " + output_path(options.dir, kWorkFolder) + " is where a run keeps its unfinished pairs");
            modern::report(kProgram, pair.tab, "cannot extract",
                           job->problem + "; extract it alone into a folder of its own (pixdump extract -o DIR " +
                               pair.tab + ")");
        } else if (holds_other_pairs(setup.game, i)) {
            const std::string folder = batch::game_path(setup.game, pair_key(pair), "");
            fail(job.get(),
                 "its folder " + job->dir + " would hold the pairs of " + folder.substr(0, folder.size() - 1) + " too");
            modern::report(kProgram, pair.tab, "cannot extract",
                           job->problem + "; extract it alone into a folder of its own (pixdump extract -o DIR " +
                               pair.tab + ")");
        } else if (setup.palettes[i].used == PaletteRuleUsed::None) {
            job->outcome = Outcome::NoPalette;
            job->problem = batch::no_palette_text(setup.palettes[i]).substr(6);
            modern::report(kProgram, pair.tab, "no palette",
                           job->problem + "; name one in --palettes MAP.json or with --palette");
        } else {
            // What it holds, unpacked: a packed pair's file size says nothing of its work.
            job->bytes = pair.held;
            total += pair.entries;
            run.queue.push_back(job.get());
        }
        run.jobs.push_back(std::move(job));
    }
    std::stable_sort(run.queue.begin(), run.queue.end(),
                     [](const PairJob* a, const PairJob* b) { return a->bytes > b->bytes; });
    const unsigned usable = usable_processors();
    const unsigned asked = options.jobs != 0 ? options.jobs : usable;
    const unsigned workers = unsigned(std::min<size_t>(asked, std::max<size_t>(run.queue.size(), 1)));
    // The pairs are the workers' work. Without -j, processors that fewer pairs
    // than processors leave free encode the pairs' PNG files, as many a pair
    // as a single-pair run takes; -j N keeps the run to N threads.
    if (options.jobs == 0 && usable > workers)
        run.encode_workers = std::min(encode_workers_for_machine(), (usable - workers) / workers);
    run_queue(&run, workers, total);
    std::error_code left;
    fs::remove(fs::path(work), left);  // empty now, but for what a failed rename left

    // A folder that cannot be read hides pairs as surely as one that fails.
    bool all_well = setup.unread_folders.empty();
    for (const auto& job : run.jobs)
        all_well = all_well && (job->outcome == Outcome::Written || job->outcome == Outcome::Already ||
                                job->outcome == Outcome::NoPair);
    if (options.gallery && !write_top_page(run))
        all_well = false;
    if (!options.quiet)
        print_table(run);
    return all_well ? PIXDUMP_EXIT_OK : PIXDUMP_EXIT_FAILED;
}
