// desquish: unpacks RNC-compressed files, packs files with RNC method 1 or 2,
// and lists what RNC files hold. Outputs appear whole or not at all.
#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/output_file.h"
#include "common/rnc_codec.h"
#include "tools/modern/command_line.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"

namespace {

const char kProgram[] = "desquish";

using Bytes = std::vector<unsigned char>;

void report(const std::string& file, const std::string& what, const std::string& reason = std::string())
{
    modern::report(kProgram, file, what, reason);
}

// The input whole, or false with the message said.
bool read_input(const std::string& name, Bytes* bytes)
{
    int error = 0;
    const int r = read_whole_file(name.c_str(), bytes, &error);
    if (r == 0)
        return true;
    modern::report_system(kProgram, name, "cannot read", error);
    return false;
}

bool write_output(const std::string& name, const Bytes& bytes)
{
    int error = 0;
    const int r = save_output_file(name, bytes.data(), bytes.size(), OUTPUT_REPLACE, &error);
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

int unpack_file(const std::string& in, const std::string& out)
{
    Bytes packed;
    if (!read_input(in, &packed))
        return 1;
    RncHeader header;
    const int h = rnc_read_header(packed.data(), packed.size(), &header);
    if (refuse_unknown(in, h))
        return 1;
    Bytes unpacked;
    const int r = rnc_unpack(packed.data(), packed.size(), &unpacked);
    if (r != RNC_OK) {
        report(in, "cannot unpack", rnc_result_text(r));
        return 1;
    }
    return write_output(out, unpacked) ? 0 : 1;
}

int pack_file(const std::string& in, const std::string& out, int method)
{
    Bytes data;
    if (!read_input(in, &data))
        return 1;
    if (data.empty()) {
        report(in, "empty file, nothing to pack");
        return 1;
    }
    Bytes packed;
    const int r = rnc_pack(data.data(), data.size(), method, &packed);
    if (r != RNC_OK) {
        report(in, "cannot pack", r == RNC_TOO_LARGE ? "larger than 1 GiB" : rnc_result_text(r));
        return 1;
    }
    // What is written must unpack to the input.
    Bytes check;
    if (rnc_unpack(packed.data(), packed.size(), &check) != RNC_OK || check != data) {
        report(in, "cannot pack", "the packed data does not unpack to the input");
        return 1;
    }
    return write_output(out, packed) ? 0 : 1;
}

// One line per RNC file on standard output; 0 when its CRCs hold.
int list_file(const std::string& name)
{
    Bytes packed;
    if (!read_input(name, &packed))
        return 1;
    RncHeader header;
    const int h = rnc_read_header(packed.data(), packed.size(), &header);
    if (refuse_unknown(name, h))
        return 1;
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
    else
        state = std::string("damaged: ") + rnc_result_text(r);
    printf("%s: method %d, %lu bytes packed, %lu unpacked: %s\n", name.c_str(), header.method,
           static_cast<unsigned long>(header.packed_length), static_cast<unsigned long>(header.unpacked_length),
           state.c_str());
    return r == RNC_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Unpack RNC-compressed files, pack files with RNC method 1 or 2, or list RNC files.\n"
                 "  desquish IN OUT                     unpack IN into OUT\n"
                 "  desquish --pack [--method M] IN OUT pack IN into OUT\n"
                 "  desquish --list FILE...             method, lengths and CRCs of each FILE\n"
                 "OUT may be IN; it is replaced only by a complete, checked file.",
                 kProgram};
    modern::prepare_app(app);
    bool pack = false, list = false;
    int method = 1;
    std::vector<std::string> files;
    CLI::Option* pack_flag = app.add_flag("--pack", pack, "Pack IN into OUT");
    CLI::Option* method_option =
        app.add_option("--method", method, "Packing method: 1 (smaller, the default) or 2 (quicker to unpack)")
            ->check(CLI::IsMember({1, 2}));
    CLI::Option* list_flag = app.add_flag("--list", list, "List each FILE's method, lengths and CRCs");
    app.add_option("FILES", files, "IN OUT, or the files to list");
    method_option->needs(pack_flag);
    list_flag->excludes(pack_flag);

    const int parsed = modern::parse_command_line(app, argc, argv);
    if (parsed != modern::kRunProgram)
        return parsed;

    if (files.empty()) {
        modern::report_usage(kProgram, list ? "no files to list" : "expected IN and OUT");
        return modern::kUsageError;
    }
    if (list) {
        int status = 0;
        for (const std::string& name : files)
            status |= list_file(name);
        return status;
    }
    if (files.size() != 2) {
        modern::report_usage(kProgram, "expected IN and OUT, got " + std::to_string(files.size()) + " file" +
                                           (files.size() == 1 ? "" : "s"));
        return modern::kUsageError;
    }
    return pack ? pack_file(files[0], files[1], method) : unpack_file(files[0], files[1]);
}
