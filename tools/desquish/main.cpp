// desquish: unpacks RNC-compressed files, packs files with RNC method 1 or 2,
// and lists what RNC files hold. Outputs appear whole or not at all.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "common/name_lookup.h"
#include "common/stdio_file.h"
#include "common/output_file.h"
#include "rnc/codec.h"
#include "tools/modern/command_line.h"
#include "tools/modern/completion.h"
#include "tools/modern/force.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"

namespace {

const char kProgram[] = "desquish";

using Bytes = std::vector<unsigned char>;

void report(const std::string& file, const std::string& what, const std::string& reason = std::string())
{
    modern::report(kProgram, file, what, reason);
}

// An input opened and measured: its length from fstat where it is a
// regular file, so that a size can be refused before a byte is read.
struct Input {
    std::string name;  // as typed, for messages
    StdioFile file;
    int64_t length = -1;  // from fstat: only a regular file is read
};

bool open_input(const std::string& name, Input* in)
{
    in->name = name;
    // A pipe is not read: its open waits for a writer, and what it holds
    // cannot be measured nor gone back over (ESPIPE is said as what it is).
    errno = names_a_pipe(name.c_str()) ? ESPIPE : 0;
    if (errno == 0)
        in->file = open_input_file(name.c_str());
    if (!in->file) {
        modern::report_system(kProgram, name, "cannot read", errno != 0 ? errno : ENOENT);
        return false;
    }
    in->length = stream_file_size(in->file.get());
    if (in->length < 0) {
        // A device has no length to refuse before it is read, and may never end.
        modern::report_system(kProgram, name, "cannot read", ESPIPE);
        return false;
    }
    return true;
}

// Up to `count` more bytes of the input appended to *bytes (which holds
// what was read before), or false with the message said. A regular file is
// read no further than one byte past its measured length: one that reads on
// (still being written, or a system file whose size reads as 0 and that
// never ends) is refused there.
bool read_input(Input& in, size_t count, Bytes* bytes)
{
    int error = 0;
    if (uint64_t(in.length) - bytes->size() < count)
        count = size_t(in.length) - bytes->size() + 1;
    try {
        bytes->reserve(bytes->size() + count);
    } catch (const std::exception&) {
        // Read as it comes; the blocks say when memory runs out.
    }
    const int r = read_stream_bytes(in.file.get(), count, bytes, &error);
    if (r == 0 && bytes->size() > uint64_t(in.length)) {
        report(in.name, "cannot read", modern::unsteady_size(in.length));
        return false;
    }
    if (r == 0)
        return true;
    if (r == 2)
        report(in.name, "cannot read", "out of memory (" + std::to_string(count) + " bytes)");
    else
        modern::report_system(kProgram, in.name, "cannot read", error);
    return false;
}

// The packed file: its header first, and only when that is an RNC header
// the packed bytes it announces (padding after them is never read).
//   0 read; 1 refused or failed, said; *header_result the header's code
bool read_packed(Input& in, Bytes* packed, int* header_result)
{
    if (!read_input(in, RNC_HEADER_SIZE, packed))
        return false;
    RncHeader header;
    *header_result = rnc_read_header(packed->data(), packed->size(), &header);
    if (*header_result == RNC_NOT_RNC || *header_result == RNC_UNKNOWN_METHOD)
        return true;
    if (!read_input(in, header.packed_length, packed))
        return false;
    *header_result = rnc_read_header(packed->data(), packed->size(), &header);
    return true;
}

bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error) && !error;
}

// OUT takes the file whole, with no-replace semantics unless it is IN itself
// or --force says so. A device or pipe named as OUT is written through. OUT
// is found as IN is, letter case ignored: g/X.DAT beside g/x.dat is x.dat,
// never a second file beside it.
bool write_output(const std::string& in, const std::string& out, bool force, const Bytes& bytes)
{
    std::string in_found, name;
    find_input_file(in, &in_found);
    const int named = output_name(out, &name);
    if (named != OUTPUT_OK)
        return modern::report_output(kProgram, out, named, 0) == modern::kOutputWritten;
    const OutputMode mode = modern::publishing_mode(force || same_file(in_found, name));
    int error = 0;
    const int r = save_output_file(name, bytes.data(), bytes.size(), mode, &error);
    return modern::report_output(kProgram, name, r, error) == modern::kOutputWritten;
}

// True for the header faults that mean the file is no RNC file of ours at
// all, as against a damaged one; says so.
bool refuse_unknown(const std::string& name, int header_result)
{
    if (header_result == RNC_NOT_RNC) {
        report(name, "not RNC-compressed");
        return true;
    }
    if (header_result == RNC_UNKNOWN_METHOD) {
        report(name, "not RNC method 1 or 2");
        return true;
    }
    return false;
}

int unpack_file(const std::string& in_name, const std::string& out, bool force)
{
    Input in;
    Bytes packed;
    int h = RNC_NOT_RNC;
    if (!open_input(in_name, &in) || !read_packed(in, &packed, &h))
        return 1;
    // Closed before OUT, which may be IN, takes its name (Windows replaces no open file).
    in.file.reset();
    if (refuse_unknown(in_name, h))
        return 1;
    Bytes unpacked;
    const int r = rnc_unpack(packed.data(), packed.size(), &unpacked);
    if (r != RNC_OK) {
        report(in_name, "cannot unpack", rnc_result_text(r));
        return 1;
    }
    return write_output(in_name, out, force, unpacked) ? 0 : 1;
}

int pack_file(const std::string& in_name, const std::string& out, int method, bool force)
{
    Input in;
    if (!open_input(in_name, &in))
        return 1;
    // Measured before a byte is read.
    if (in.length > int64_t{RNC_MAX_UNPACKED}) {
        report(in_name, "cannot pack", "larger than 1 GiB");
        return 1;
    }
    Bytes data;
    if (!read_input(in, size_t{RNC_MAX_UNPACKED} + 1, &data))
        return 1;
    in.file.reset();
    if (data.empty()) {
        report(in_name, "empty file, nothing to pack");
        return 1;
    }
    // What is written must unpack to the input: the packer checks it.
    Bytes packed;
    const int r = rnc_pack_checked(data.data(), data.size(), method, &packed);
    if (r != RNC_OK) {
        report(in_name, "cannot pack",
               r == RNC_TOO_LARGE   ? "larger than 1 GiB"
               : r == RNC_NO_MEMORY ? "out of memory (" + std::to_string(data.size()) + " bytes to pack)"
                                    : std::string(rnc_result_text(r)));
        return 1;
    }
    return write_output(in_name, out, force, packed) ? 0 : 1;
}

// One line per RNC file on standard output; 0 when its CRCs hold.
int list_file(const std::string& name)
{
    Input in;
    Bytes packed;
    int h = RNC_NOT_RNC;
    if (!open_input(name, &in) || !read_packed(in, &packed, &h))
        return 1;
    if (refuse_unknown(name, h))
        return 1;
    RncHeader header;
    rnc_read_header(packed.data(), packed.size(), &header);
    int r = h;
    if (r == RNC_OK) {
        Bytes unpacked;
        r = rnc_unpack(packed.data(), packed.size(), &unpacked);
    }
    std::string state;
    if (r == RNC_OK)
        state = "CRCs hold";
    else if (r == RNC_PACKED_CRC)
        state = "packed CRC does not hold";
    else if (r == RNC_UNPACKED_CRC)
        state = "packed CRC holds, unpacked CRC does not";
    else if (r == RNC_NO_MEMORY)
        state = "not checked: out of memory";
    else
        state = std::string("damaged: ") + rnc_result_text(r);
    printf("%s: method %d, %lu bytes packed, %lu unpacked: %s\n", modern::escaped(name).c_str(), header.method,
           static_cast<unsigned long>(header.packed_length), static_cast<unsigned long>(header.unpacked_length),
           state.c_str());
    return r == RNC_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Unpack RNC-compressed files, pack files with RNC method 1 or 2, or list RNC files.\n"
                 "  desquish [--force] IN OUT                       unpack IN into OUT\n"
                 "  desquish --pack [--method M] [--force] IN OUT   pack IN into OUT\n"
                 "  desquish --list FILE...                         method, lengths and CRCs of each FILE\n"
                 "OUT may be IN; it is replaced only by a complete, checked file.\n"
                 "Another existing OUT is replaced only with --force.",
                 kProgram};
    modern::prepare_app(app);
    bool pack = false, list = false, force = false;
    int method = 1;
    std::vector<std::string> files;
    CLI::Option* pack_flag = app.add_flag("--pack", pack, "Pack IN into OUT");
    CLI::Option* method_option = modern::one_of(
        app.add_option("--method", method, "Packing method: 1 (smaller, the default) or 2 (quicker to unpack)"),
        {"1", "2"});
    CLI::Option* list_flag = app.add_flag("--list", list, "List each FILE's method, lengths and CRCs");
    CLI::Option* force_flag = modern::add_force_flag(&app, &force, modern::ForceReplaces::OtherOut);
    modern::complete_files(app.add_option("FILES", files, "IN OUT, or the files to list"), {});
    // Last, so that its script has every option. A file named completion
    // is given as ./completion.
    auto shell = std::make_shared<std::string>();
    CLI::App* completion = modern::add_completion_command(app, shell);
    method_option->needs(pack_flag);
    list_flag->excludes(pack_flag);
    list_flag->excludes(force_flag);

    // --help and --version print on standard output too: a full disk under
    // them fails the run as it fails any other listing.
    const int parsed = modern::parse_command_line(app, argc, argv);
    if (parsed != modern::kRunProgram)
        return modern::finish_standard_output(kProgram, parsed);
    if (completion->parsed()) {
        modern::print_completion_script(app, *shell);
        return modern::finish_standard_output(kProgram, 0);
    }

    if (files.empty()) {
        modern::report_usage(kProgram, list ? "no files to list" : "expected IN and OUT");
        return modern::kUsageError;
    }
    if (list) {
        int status = 0;
        for (const std::string& name : files)
            status |= list_file(name);
        return modern::finish_standard_output(kProgram, status);
    }
    if (files.size() != 2) {
        modern::report_usage(kProgram, "expected IN and OUT, got " + std::to_string(files.size()) + " file" +
                                           (files.size() == 1 ? "" : "s"));
        return modern::kUsageError;
    }
    return pack ? pack_file(files[0], files[1], method, force) : unpack_file(files[0], files[1], force);
}
