// The picture files `pack` finds in a folder: picNNNN.png, picNNNN.bmp and
// picNNNN.mask.png, NNNN being the picture's number in any count of digits
// (pic7.png, pic0007.png), names and extensions in any letter case, as
// editors save them; and which of a number's PNG and BMP file to read.
#ifndef PIXDUMP_PICTURE_FOLDER_H
#define PIXDUMP_PICTURE_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace pixdump {

enum PictureFileKind : int {
    PICTURE_FILE_PNG = 0,
    PICTURE_FILE_BMP = 1,
    PICTURE_FILE_MASK = 2,
};

// The files of one picture number: names in the folder, empty where none.
struct PictureFiles {
    uint32_t number = 0;
    std::string png;
    std::string bmp;
    std::string mask;
};

// Every number that has a file, sorted.
struct FolderPictures {
    std::vector<PictureFiles> numbers;
};

// Whether `name` is a picture file's name: its number and PictureFileKind.
bool parse_picture_file_name(const std::string& name, uint32_t* number, int* kind);

// Results of scan_picture_folder.
enum class PictureFolderResult {
    Ok = 0,
    Unreadable = 1,  // the folder cannot be read (*error: errno)
    TwoNames = 2,    // two files are the same picture's (pic1.png and pic0001.png):
                     // *problem names both
};

// The picture files of regular files (or links to them) in `dir`.
// Returns a PictureFolderResult.
pixdump::PictureFolderResult scan_picture_folder(const std::string& dir, pixdump::FolderPictures* pictures, int* error,
                                                 std::string* problem);

// The files of `number`, or null when it has none.
const pixdump::PictureFiles* picture_files_of(const pixdump::FolderPictures& pictures, uint32_t number);

// Results of choose_picture_file.
enum class PictureChoice {
    Chosen = 0,
    None = 1,       // neither a PNG nor a BMP file
    Ambiguous = 2,  // both, equally new, and no kind preferred
};

// Which file to read of a number that has both a PNG and a BMP file: the
// one written last, as an editor saves either; of two equally new ones the
// `preferred` PictureFileKind (-1: none). *name receives the name and *kind
// its PictureFileKind. Returns a PictureChoice.
pixdump::PictureChoice choose_picture_file(const std::string& dir, const pixdump::PictureFiles& files, int preferred,
                                           std::string* name, int* kind);

}  // namespace pixdump

#endif
