#include "tools/pixdump/shared/picture_format.h"

namespace pixdump {

namespace {

// In the order of PictureFormat's values. PNG files need the processors for
// their encoders first: on two, a filling writer made the run 1.2 x as
// long, while BMP files took 0.67 x.
constexpr PictureFormatRow kFormats[] = {
    {PictureFormat::Png, "png", ".png", true, 3, true, true, false, pixfmt::EDITED_PNG, PICTURE_MASK},
    {PictureFormat::Bmp, "bmp", ".bmp", false, 2, false, false, true, pixfmt::EDITED_BMP, PICTURE_AMBIGUOUS_MASK},
};

}  // namespace

const PictureFormatRow& picture_format(PictureFormat format)
{
    return kFormats[static_cast<int>(format)];
}

bool picture_format_named(const std::string& name, PictureFormat* format)
{
    for (const PictureFormatRow& row : kFormats) {
        if (name == row.name) {
            *format = row.format;
            return true;
        }
    }
    return false;
}

}  // namespace pixdump
