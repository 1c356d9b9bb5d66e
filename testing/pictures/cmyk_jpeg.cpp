/*
 * Codes a picture as a four-component JPEG in memory, handing libjpeg one row of inks at a time.
 * The picture is first reduced to grey, and each grey tone becomes the value of the black ink. A
 * fatal libjpeg error jumps back into the coding function, which then returns an empty array.
 */
#include "testing/pictures/cmyk_jpeg.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace orvanta::testing {

namespace {

struct EncodeErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf fatal{};
};

[[noreturn]] void jumpOnFatalError(j_common_ptr info)
{
    // The cast works because `manager` is the first member of EncodeErrors, so both share one
    // address.
    std::longjmp(reinterpret_cast<EncodeErrors*>(info->err)->fatal, 1);
}

} // namespace

QByteArray cmykJpegBytes(const QImage& picture, int quality)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) {
        return {};
    }
    jpeg_compress_struct info{};
    EncodeErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnFatalError;
    unsigned char* encoded = nullptr;
    unsigned long encodedBytes = 0;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(grey.width()) * 4U);
    // Set before jpeg_create_compress, since an error exit may not return to libjpeg and needs a
    // place to land.
    if (setjmp(errors.fatal) != 0) {
        jpeg_destroy_compress(&info);
        std::free(encoded);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &encoded, &encodedBytes);
    info.image_width = static_cast<JDIMENSION>(grey.width());
    info.image_height = static_cast<JDIMENSION>(grey.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* tones = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            JSAMPLE* inks = row.data() + static_cast<std::size_t>(x) * 4U;
            inks[0] = 255;
            inks[1] = 255;
            inks[2] = 255;
            // A white tone of 255 leaves no black ink, a black tone of 0 prints it in full.
            inks[3] = tones[x];
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    // QByteArray copies the bytes here, so libjpeg's malloc'd buffer can be freed below.
    QByteArray bytes(reinterpret_cast<const char*>(encoded), static_cast<qsizetype>(encodedBytes));
    jpeg_destroy_compress(&info);
    std::free(encoded);
    return bytes;
}

} // namespace orvanta::testing
