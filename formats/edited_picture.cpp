/*
 * Turns an edited PNG or BMP file, with an optional PNG mask, into either palette indices with a
 * drawn flag per pixel or plain RGBA colours. The file is read first, because the mask is checked
 * against its size, and the pixels are judged last. The indices are kept when the colours they
 * show agree with the pair's palette; otherwise the picture is handed on as colours. Both public
 * readers run inside read_or_empty, which turns exhausted memory into a result and empties the
 * output on failure, while the fault record stays filled for edited_picture_fault_text.
 */
#include "formats/edited_picture.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <utility>

#include "formats/bmp_read.h"
#include "formats/colour_match.h"
#include "formats/png_read.h"

namespace pixfmt {

namespace {

// Tries the file as an indexed picture. A kind other than EDITED_PNG is taken as BMP. On failure
// fault->detail holds the number of a PngReadResult or a BmpReadResult, so it can be understood
// only together with the same kind.
EditedPictureResult read_indices(const unsigned char* file, size_t file_size, int kind, const ReadLimits& limits,
                                 IndexedImage* image, EditedPictureFault* fault)
{
    bool read = false;
    bool no_memory = false;
    int detail = 0;
    if (kind == EDITED_PNG) {
        const PngReadResult result = read_indexed_png(*image, file, file_size, limits);
        // A partly transparent entry is a fault only where a pixel uses it.
        read = result == PngReadResult::Ok || result == PngReadResult::PartialAlpha;
        no_memory = result == PngReadResult::NoMemory;
        detail = static_cast<int>(result);
    } else {
        const BmpReadResult result = read_bmp8(*image, file, file_size, limits);
        read = result == BmpReadResult::Ok;
        no_memory = result == BmpReadResult::NoMemory;
        detail = static_cast<int>(result);
    }
    if (read)
        return EditedPictureResult::Ok;
    fault->detail = detail;
    return no_memory ? EditedPictureResult::NoMemory : EditedPictureResult::Unreadable;
}

// Reads the mask and insists on the picture's exact size, since later loops use one pixel number
// for both buffers. On a mismatch the fault carries both sizes for the message.
EditedPictureResult read_mask(const unsigned char* mask, size_t mask_size, const EditedPictureRules& rules,
                              uint32_t width, uint32_t height, MaskImage* image, EditedPictureFault* fault)
{
    const PngReadResult result = read_mask_png(*image, mask, mask_size, rules.limits);
    if (result == PngReadResult::NoMemory)
        return EditedPictureResult::NoMemory;
    if (result != PngReadResult::Ok) {
        fault->detail = static_cast<int>(result);
        return EditedPictureResult::MaskUnreadable;
    }
    if (image->width != width || image->height != height) {
        fault->width = image->width;
        fault->height = image->height;
        fault->picture_width = width;
        fault->picture_height = height;
        return EditedPictureResult::MaskSize;
    }
    return EditedPictureResult::Ok;
}

// Records where pixel i lies and its index: with a width of 10, pixel 23 is at x 3, y 2. It has to
// run before the index at i is overwritten.
void at_pixel(EditedPictureFault* fault, const IndexedImage& image, size_t i)
{
    fault->x = uint32_t(i % image.width);
    fault->y = uint32_t(i / image.width);
    fault->index = image.index[i];
}

// The indices of a file read whole and its mask (null: none), checked
// against the rules; `image` is taken over.
EditedPictureResult take_indices(IndexedImage* image_in, int kind, const MaskImage* mask_image,
                                 const EditedPictureRules& rules, Picture* picture, EditedPictureFault* fault,
                                 Rgb256* palette)
{
    IndexedImage& image = *image_in;
    const size_t pixels = image.index.size();
    std::vector<unsigned char> opaque(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        // Each index goes through three steps whose order matters: decide whether the pixel is
        // drawn, check the range if it is, then clear the index if it is not.
        const unsigned index = image.index[i];
        bool drawn = true;
        if (kind == EDITED_PNG) {
            const unsigned opacity = image.alpha[index];
            if (opacity != 0 && opacity != 255) {
                at_pixel(fault, image, i);
                fault->opacity = opacity;
                return EditedPictureResult::PartlyTransparent;
            }
            // A PNG pixel is drawn when its entry is opaque and the mask, if there is one, does
            // not hide it.
            drawn = opacity == 255 && (mask_image == nullptr || mask_image->transparent[i] == 0);
        } else {
            // For a BMP a mask replaces the transparent index altogether: with a mask, a pixel
            // holding rules.bmp_transparent is drawn unless masked. Comparing as int lets a
            // negative bmp_transparent match no index.
            drawn = mask_image != nullptr ? mask_image->transparent[i] == 0 : int(index) != rules.bmp_transparent;
        }
        // The limit binds drawn pixels only. With max_index 15, a transparent pixel holding 200
        // passes and is stored as 0, while a drawn one ends the read.
        if (drawn && index > rules.max_index) {
            at_pixel(fault, image, i);
            return EditedPictureResult::IndexTooHigh;
        }
        opaque[i] = drawn ? 1 : 0;
        if (!drawn)
            image.index[i] = 0;
    }
    // The picture is filled only after the whole loop has passed, so a refusal above leaves it
    // untouched. Moving the index buffer out does not disturb image.palette, which is copied
    // afterwards.
    picture->width = image.width;
    picture->height = image.height;
    picture->index = std::move(image.index);
    picture->opaque = std::move(opaque);
    if (palette != nullptr)
        *palette = image.palette;
    return EditedPictureResult::Ok;
}

// Strict reading to indices: the file, then the mask against the file's size, then the rules. The
// first step to fail decides the result.
EditedPictureResult read_checked(const unsigned char* file, size_t file_size, int kind, const unsigned char* mask,
                                 size_t mask_size, const EditedPictureRules& rules, Picture* picture,
                                 EditedPictureFault* fault, Rgb256* palette)
{
    IndexedImage image;
    EditedPictureResult result = read_indices(file, file_size, kind, rules.limits, &image, fault);
    if (result != EditedPictureResult::Ok)
        return result;
    MaskImage mask_image;
    if (mask != nullptr) {
        result = read_mask(mask, mask_size, rules, image.width, image.height, &mask_image, fault);
        if (result != EditedPictureResult::Ok)
            return result;
    }
    return take_indices(&image, kind, mask != nullptr ? &mask_image : nullptr, rules, picture, fault, palette);
}

// Whether every pixel the file draws (PNG: every one not fully transparent
// nor masked; BMP: every one not masked, the transparent index included, as
// it too shows a colour) has the colour `pair_colours` gives its index; and
// whether one uses a partly transparent entry.
bool pair_palette_kept(const IndexedImage& image, int kind, const MaskImage* mask, const Rgb256& pair_colours,
                       bool* partial_alpha)
{
    // Marking the used entries first means at most 256 colour comparisons, however large the
    // picture, and entries that no visible pixel uses may differ from the pair's palette freely.
    // The pass runs to the end, so *partial_alpha is complete even when the answer is false.
    std::array<bool, 256> used{};
    *partial_alpha = false;
    for (size_t i = 0; i < image.index.size(); ++i) {
        const unsigned index = image.index[i];
        if (mask != nullptr && mask->transparent[i] != 0)
            continue;
        if (kind == EDITED_PNG && image.alpha[index] == 0)
            continue;
        used[index] = true;
        *partial_alpha = *partial_alpha || (kind == EDITED_PNG && image.alpha[index] != 255);
    }
    for (size_t c = 0; c < 256; ++c)
        if (used[c] && !std::equal(&image.palette[3 * c], &image.palette[3 * c] + 3, &pair_colours[3 * c]))
            return false;
    return true;
}

// A file of colours rather than indices, which the colour path reads.
bool true_colour_refusal(int kind, int detail)
{
    // The same number can mean different things in the two result enums, so kind selects which one
    // detail is compared with.
    return kind == EDITED_PNG ? detail == static_cast<int>(PngReadResult::TrueColour) ||
                                    detail == static_cast<int>(PngReadResult::Grey)
                              : detail == static_cast<int>(BmpReadResult::Not8bit);
}

// Chooses between the two forms of an edited file. It tries indices first and rereads the file as
// colours only when the refusal says that it holds colours; other failures are returned as they
// are.
EditedPictureResult read_file_checked(const unsigned char* file, size_t file_size, int kind, const unsigned char* mask,
                                      size_t mask_size, const EditedPictureRules& rules, const Rgb256& pair_colours,
                                      bool colours_for_partial_alpha, EditedFile* out, EditedPictureFault* fault)
{
    IndexedImage image;
    EditedPictureResult result = read_indices(file, file_size, kind, rules.limits, &image, fault);
    RgbaImage& colours = out->colours;
    // The first refusal is wiped from the fault, as it is no error if the second read succeeds.
    // That read fills out->colours directly.
    if (result == EditedPictureResult::Unreadable && true_colour_refusal(kind, fault->detail)) {
        *fault = EditedPictureFault();
        int read = 0;
        bool no_memory = false;
        if (kind == EDITED_PNG) {
            const PngReadResult rgba = read_rgba_png(colours, file, file_size, rules.limits);
            read = static_cast<int>(rgba);
            no_memory = rgba == PngReadResult::NoMemory;
        } else {
            const BmpReadResult rgba = read_rgba_bmp(colours, file, file_size, rules.limits);
            read = static_cast<int>(rgba);
            no_memory = rgba == BmpReadResult::NoMemory;
        }
        // Both result enums are reduced to an int here, with 0 as success, so that one test serves
        // either kind.
        if (read != 0) {
            fault->detail = read;
            return no_memory ? EditedPictureResult::NoMemory : EditedPictureResult::Unreadable;
        }
    } else if (result != EditedPictureResult::Ok) {
        return result;
    }
    // A width of 0 in image means that the indexed read was refused and the size has to come from
    // the colours.
    const uint32_t width = image.width != 0 ? image.width : colours.width;
    const uint32_t height = image.width != 0 ? image.height : colours.height;
    MaskImage mask_image;
    if (mask != nullptr) {
        result = read_mask(mask, mask_size, rules, width, height, &mask_image, fault);
        if (result != EditedPictureResult::Ok)
            return result;
    }
    // No colours yet means that the file was indexed, and its palette decides the form.
    if (colours.width == 0) {
        bool partial = false;
        const MaskImage* masked = mask != nullptr ? &mask_image : nullptr;
        const bool kept = pair_palette_kept(image, kind, masked, pair_colours, &partial);
        // Partly transparent pixels lead to the colour form only if the caller asked for it.
        // Otherwise take_indices meets them and refuses the picture.
        if (kept && !(partial && colours_for_partial_alpha)) {
            out->form = EditedForm::Indices;
            return take_indices(&image, kind, mask != nullptr ? &mask_image : nullptr, rules, &out->picture, fault,
                                nullptr);
        }
        // The file's palette disagrees with the pair's, or partial alpha is wanted, so each pixel
        // becomes the colour it shows. This path applies neither rules.max_index nor
        // rules.bmp_transparent.
        if (!indexed_to_rgba(image, &colours))
            return EditedPictureResult::NoMemory;
    }
    // Masking clears just the alpha byte, the fourth of each pixel (byte 11 for pixel 2), and
    // leaves the colour bytes as they were.
    if (mask != nullptr)
        for (size_t i = 0; i < mask_image.transparent.size(); ++i)
            if (mask_image.transparent[i] != 0)
                colours.rgba[4 * i + 3] = 0;
    out->form = EditedForm::Colours;
    return EditedPictureResult::Ok;
}

std::string pixel_text(const EditedPictureFault& fault)
{
    return "pixel (" + std::to_string(fault.x) + ", " + std::to_string(fault.y) + ")";
}

// Runs `reading` (a checked reader above) into *out; memory that runs out
// is NoMemory, and on any failure *out is emptied.
template <class Out, class Reading>
EditedPictureResult read_or_empty(Out* out, Reading reading)
{
    // Vectors and strings report exhaustion as bad_alloc and an impossible size as length_error;
    // both become NoMemory. Other exceptions pass through to the caller.
    EditedPictureResult result = EditedPictureResult::Ok;
    try {
        result = reading();
    } catch (const std::bad_alloc&) {
        result = EditedPictureResult::NoMemory;
    } catch (const std::length_error&) {
        result = EditedPictureResult::NoMemory;
    }
    // Steps of a reading may have written part of *out before a later one failed, such as colours
    // read before a bad mask, so it is replaced whole.
    if (result != EditedPictureResult::Ok)
        *out = Out();
    return result;
}

}  // namespace

EditedPictureResult read_edited_picture(const unsigned char* file, size_t file_size, int kind,
                                        const unsigned char* mask, size_t mask_size, const EditedPictureRules& rules,
                                        Picture* picture, EditedPictureFault* fault, Rgb256* palette)
{
    *picture = Picture();
    *fault = EditedPictureFault();
    // *palette may be null, and it is written only on success; a failed read leaves the caller's
    // old values in it.
    return read_or_empty(
        picture, [&] { return read_checked(file, file_size, kind, mask, mask_size, rules, picture, fault, palette); });
}

EditedPictureResult read_edited_file(const unsigned char* file, size_t file_size, int kind, const unsigned char* mask,
                                     size_t mask_size, const EditedPictureRules& rules, const Rgb256* pair_colours,
                                     bool colours_for_partial_alpha, EditedFile* out, EditedPictureFault* fault)
{
    *out = EditedFile();
    *fault = EditedPictureFault();
    // Without pair colours there is nothing to compare the file's palette with, so the strict
    // index reading applies and out->form keeps its default.
    if (pair_colours == nullptr)
        return read_edited_picture(file, file_size, kind, mask, mask_size, rules, &out->picture, fault);
    return read_or_empty(out, [&] {
        return read_file_checked(file, file_size, kind, mask, mask_size, rules, *pair_colours,
                                 colours_for_partial_alpha, out, fault);
    });
}

std::string edited_picture_fault_text(EditedPictureResult result, int kind, const EditedPictureFault& fault,
                                      const EditedPictureRules& rules)
{
    switch (result) {
    case EditedPictureResult::Ok:
        return "read";
    case EditedPictureResult::Unreadable:
        return kind == EDITED_PNG ? png_read_result_text(static_cast<PngReadResult>(fault.detail))
                                  : bmp_read_result_text(static_cast<BmpReadResult>(fault.detail));
    case EditedPictureResult::PartlyTransparent:
        return pixel_text(fault) + " has palette entry " + std::to_string(fault.index) +
               ", which is partly transparent (opacity " + std::to_string(fault.opacity) +
               "); a pixel is either drawn or transparent";
    case EditedPictureResult::IndexTooHigh:
        return pixel_text(fault) + " is drawn with index " + std::to_string(fault.index) +
               "; these pictures draw indices 0 to " + std::to_string(rules.max_index);
    // Masks are read as PNG whatever the picture's kind, so kind is not consulted here.
    case EditedPictureResult::MaskUnreadable:
        return png_read_result_text(static_cast<PngReadResult>(fault.detail));
    case EditedPictureResult::MaskSize:
        return "the mask is " + std::to_string(fault.width) + " x " + std::to_string(fault.height) + ", its picture " +
               std::to_string(fault.picture_width) + " x " + std::to_string(fault.picture_height);
    case EditedPictureResult::NoMemory:
        return "out of memory";
    default:
        return "unknown result";
    }
}

}  // namespace pixfmt
