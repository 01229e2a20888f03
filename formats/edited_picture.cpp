#include "formats/edited_picture.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "formats/bmp_read.h"
#include "formats/png_read.h"

namespace pixfmt {

namespace {

int read_indices(const unsigned char* file, size_t file_size, int kind, const ReadLimits& limits,
                 IndexedImage* image, EditedPictureFault* fault)
{
    const int result = kind == EDITED_PNG ? read_indexed_png(*image, file, file_size, limits)
                                          : read_bmp8(*image, file, file_size, limits);
    // A partly transparent entry is a fault only where a pixel uses it.
    const bool read = kind == EDITED_PNG ? result == PNG_READ_OK || result == PNG_READ_PARTIAL_ALPHA
                                         : result == BMP_READ_OK;
    if (read)
        return EDITED_OK;
    fault->detail = result;
    const bool no_memory = kind == EDITED_PNG ? result == PNG_READ_NO_MEMORY : result == BMP_READ_NO_MEMORY;
    return no_memory ? EDITED_NO_MEMORY : EDITED_UNREADABLE;
}

int read_mask(const unsigned char* mask, size_t mask_size, const EditedPictureRules& rules, uint32_t width,
              uint32_t height, MaskImage* image, EditedPictureFault* fault)
{
    const int result = read_mask_png(*image, mask, mask_size, rules.limits);
    if (result == PNG_READ_NO_MEMORY)
        return EDITED_NO_MEMORY;
    if (result != PNG_READ_OK) {
        fault->detail = result;
        return EDITED_MASK_UNREADABLE;
    }
    if (image->width != width || image->height != height) {
        fault->width = image->width;
        fault->height = image->height;
        fault->picture_width = width;
        fault->picture_height = height;
        return EDITED_MASK_SIZE;
    }
    return EDITED_OK;
}

void at_pixel(EditedPictureFault* fault, const IndexedImage& image, size_t i)
{
    fault->x = uint32_t(i % image.width);
    fault->y = uint32_t(i / image.width);
    fault->index = image.index[i];
}

int read_checked(const unsigned char* file, size_t file_size, int kind, const unsigned char* mask, size_t mask_size,
                 const EditedPictureRules& rules, Picture* picture, EditedPictureFault* fault, Rgb256* palette)
{
    IndexedImage image;
    int result = read_indices(file, file_size, kind, rules.limits, &image, fault);
    if (result != EDITED_OK)
        return result;
    MaskImage mask_image;
    if (mask != nullptr) {
        result = read_mask(mask, mask_size, rules, image.width, image.height, &mask_image, fault);
        if (result != EDITED_OK)
            return result;
    }
    const size_t pixels = image.index.size();
    std::vector<unsigned char> opaque(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned index = image.index[i];
        bool drawn = true;
        if (kind == EDITED_PNG) {
            const unsigned opacity = image.alpha[index];
            if (opacity != 0 && opacity != 255) {
                at_pixel(fault, image, i);
                fault->opacity = opacity;
                return EDITED_PARTLY_TRANSPARENT;
            }
            drawn = opacity == 255 && (mask == nullptr || mask_image.transparent[i] == 0);
        } else {
            drawn = mask != nullptr ? mask_image.transparent[i] == 0 : int(index) != rules.bmp_transparent;
        }
        if (drawn && index > rules.max_index) {
            at_pixel(fault, image, i);
            return EDITED_INDEX_TOO_HIGH;
        }
        opaque[i] = drawn ? 1 : 0;
        if (!drawn)
            image.index[i] = 0;
    }
    picture->width = image.width;
    picture->height = image.height;
    picture->index = std::move(image.index);
    picture->opaque = std::move(opaque);
    if (palette != nullptr)
        *palette = image.palette;
    return EDITED_OK;
}

std::string pixel_text(const EditedPictureFault& fault)
{
    return "pixel (" + std::to_string(fault.x) + ", " + std::to_string(fault.y) + ")";
}

}  // namespace

int read_edited_picture(const unsigned char* file, size_t file_size, int kind, const unsigned char* mask,
                        size_t mask_size, const EditedPictureRules& rules, Picture* picture,
                        EditedPictureFault* fault, Rgb256* palette)
{
    *picture = Picture();
    *fault = EditedPictureFault();
    int result = EDITED_OK;
    try {
        result = read_checked(file, file_size, kind, mask, mask_size, rules, picture, fault, palette);
    } catch (const std::bad_alloc&) {
        result = EDITED_NO_MEMORY;
    } catch (const std::length_error&) {
        result = EDITED_NO_MEMORY;
    }
    if (result != EDITED_OK)
        *picture = Picture();
    return result;
}

std::string edited_picture_fault_text(int result, int kind, const EditedPictureFault& fault,
                                      const EditedPictureRules& rules)
{
    switch (result) {
    case EDITED_OK:
        return "read";
    case EDITED_UNREADABLE:
        return kind == EDITED_PNG ? png_read_result_text(fault.detail) : bmp_read_result_text(fault.detail);
    case EDITED_PARTLY_TRANSPARENT:
        return pixel_text(fault) + " has palette entry " + std::to_string(fault.index) +
               ", which is partly transparent (opacity " + std::to_string(fault.opacity) +
               "); a pixel is either drawn or transparent";
    case EDITED_INDEX_TOO_HIGH:
        return pixel_text(fault) + " is drawn with index " + std::to_string(fault.index) +
               "; these pictures draw indices 0 to " + std::to_string(rules.max_index);
    case EDITED_MASK_UNREADABLE:
        return png_read_result_text(fault.detail);
    case EDITED_MASK_SIZE:
        return "the mask is " + std::to_string(fault.width) + " x " + std::to_string(fault.height) +
               ", its picture " + std::to_string(fault.picture_width) + " x " + std::to_string(fault.picture_height);
    case EDITED_NO_MEMORY:
        return "out of memory";
    default:
        return "unknown result";
    }
}

}  // namespace pixfmt
