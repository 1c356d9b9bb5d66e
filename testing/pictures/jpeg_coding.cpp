#include "testing/pictures/jpeg_coding.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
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
    std::longjmp(reinterpret_cast<EncodeErrors*>(info->err)->fatal, 1);
}

// Runs `steps`; false when libjpeg stopped them with a fatal error. The caller's variables live
// outside the frame that libjpeg jumps back to.
template <typename Steps> bool runGuarded(EncodeErrors& errors, Steps&& steps)
{
    if (setjmp(errors.fatal) != 0) {
        return false;
    }
    steps();
    return true;
}

jpeg_scan_info scan(int component, int firstCoefficient, int lastCoefficient, int previousBit,
                    int bit)
{
    jpeg_scan_info info{};
    info.comps_in_scan = 1;
    info.component_index[0] = component;
    info.Ss = firstCoefficient;
    info.Se = lastCoefficient;
    info.Ah = previousBit;
    info.Al = bit;
    return info;
}

// `count` scans: the DC of every component in one scan and then refined, each AC coefficient of
// each component in a scan of its own, and the luma's AC coefficients split into more and more
// bit planes (at most ten) until the count is reached.
std::vector<jpeg_scan_info> manyScans(int components, int count)
{
    constexpr int kAcCoefficients = 63;
    constexpr int kMostBitPlanes = 10;
    std::vector<int> lumaPlanes(kAcCoefficients, 1);
    int extra = count - 2 - components * kAcCoefficients;
    for (int round = 1; extra > 0 && round < kMostBitPlanes; ++round) {
        for (int coefficient = 0; coefficient < kAcCoefficients && extra > 0; ++coefficient) {
            ++lumaPlanes[static_cast<std::size_t>(coefficient)];
            --extra;
        }
    }
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int component = 0; component < components; ++component) {
        dc.component_index[component] = component;
    }
    dc.Al = 1;
    scans.push_back(dc);
    dc.Ah = 1;
    dc.Al = 0;
    scans.push_back(dc);
    for (int component = 0; component < components; ++component) {
        for (int coefficient = 1; coefficient <= kAcCoefficients; ++coefficient) {
            const int planes =
                component == 0 ? lumaPlanes[static_cast<std::size_t>(coefficient - 1)] : 1;
            scans.push_back(scan(component, coefficient, coefficient, 0, planes - 1));
            for (int bit = planes - 1; bit > 0; --bit) {
                scans.push_back(scan(component, coefficient, coefficient, bit, bit - 1));
            }
        }
    }
    return scans;
}

void fillRow(const QImage& picture, int y, JpegCoding::Colours colours, std::vector<JSAMPLE>& row)
{
    const int width = picture.width();
    if (colours == JpegCoding::Colours::Grey) {
        std::copy_n(picture.constScanLine(y), width, row.begin());
        return;
    }
    if (colours == JpegCoding::Colours::Cmyk) {
        const uchar* tones = picture.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            JSAMPLE* inks = row.data() + static_cast<std::size_t>(x) * 4U;
            inks[0] = 255;
            inks[1] = 255;
            inks[2] = 255;
            inks[3] = tones[x];
        }
        return;
    }
    const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < width; ++x) {
        JSAMPLE* rgb = row.data() + static_cast<std::size_t>(x) * 3U;
        rgb[0] = static_cast<JSAMPLE>(qRed(pixels[x]));
        rgb[1] = static_cast<JSAMPLE>(qGreen(pixels[x]));
        rgb[2] = static_cast<JSAMPLE>(qBlue(pixels[x]));
    }
}

} // namespace

QByteArray encodeJpeg(const QImage& picture, const JpegCoding& coding)
{
    const bool fromTones = coding.colours != JpegCoding::Colours::YCbCr;
    const QImage source =
        picture.convertToFormat(fromTones ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (source.isNull()) {
        return {};
    }
    const bool grey = coding.colours == JpegCoding::Colours::Grey;
    const bool cmyk = coding.colours == JpegCoding::Colours::Cmyk;
    const int components = grey ? 1 : (cmyk ? 4 : 3);
    const J_COLOR_SPACE inputSpace = grey ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
    jpeg_compress_struct info{};
    EncodeErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnFatalError;
    unsigned char* encoded = nullptr;
    unsigned long encodedBytes = 0;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(source.width()) *
                             static_cast<std::size_t>(components));
    std::vector<jpeg_scan_info> scans;
    jpeg_create_compress(&info);
    const bool encodedWhole = runGuarded(errors, [&] {
        jpeg_mem_dest(&info, &encoded, &encodedBytes);
        info.image_width = static_cast<JDIMENSION>(source.width());
        info.image_height = static_cast<JDIMENSION>(source.height());
        info.input_components = components;
        info.in_color_space = inputSpace;
        jpeg_set_defaults(&info);
        if (cmyk) {
            jpeg_set_colorspace(&info, JCS_CMYK);
        }
        jpeg_set_quality(&info, coding.quality, TRUE);
        if (coding.fullChroma) {
            for (int component = 0; component < info.num_components; ++component) {
                info.comp_info[component].h_samp_factor = 1;
                info.comp_info[component].v_samp_factor = 1;
            }
        }
        info.arith_code = coding.arithmetic ? TRUE : FALSE;
        if (coding.progressiveScans > 0) {
            scans = manyScans(components, coding.progressiveScans);
        } else if (coding.progressive) {
            jpeg_simple_progression(&info);
        } else if (coding.scanPerComponent) {
            for (int component = 0; component < components; ++component) {
                scans.push_back(scan(component, 0, 63, 0, 0));
            }
        }
        if (!scans.empty()) {
            info.scan_info = scans.data();
            info.num_scans = static_cast<int>(scans.size());
        }
        jpeg_start_compress(&info, TRUE);
        for (int y = 0; y < source.height(); ++y) {
            fillRow(source, y, coding.colours, row);
            JSAMPROW rows = row.data();
            jpeg_write_scanlines(&info, &rows, 1);
        }
        jpeg_finish_compress(&info);
    });
    if (!encodedWhole) {
        jpeg_destroy_compress(&info);
        std::free(encoded);
        return {};
    }
    QByteArray bytes(reinterpret_cast<const char*>(encoded), static_cast<qsizetype>(encodedBytes));
    jpeg_destroy_compress(&info);
    std::free(encoded);
    return bytes;
}

QByteArray cmykJpegBytes(const QImage& picture, int quality)
{
    JpegCoding coding;
    coding.colours = JpegCoding::Colours::Cmyk;
    coding.quality = quality;
    return encodeJpeg(picture, coding);
}

QByteArray withDeclaredSize(QByteArray jpeg, int width, int height)
{
    // Every start-of-frame marker (C0 to CF but C4, C8 and CC): marker, length (2), precision
    // (1), height (2), width (2).
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<quint8>(jpeg[i + 1]);
        if (static_cast<quint8>(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xCF &&
            marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

} // namespace orvanta::testing
