/*
 * Codes pictures as JPEG in many layouts, patches the frame headers of coded files, and decodes
 * files to grey through libjpeg. encodeJpeg turns a JpegCoding into libjpeg settings, picks a list
 * of scans if the usual ones do not do, and feeds rows into a GrowingDestination. Coding and
 * decoding both run their libjpeg steps under runGuarded, where a fatal error ends the steps and
 * leads to an empty result. The two header patchers work on the bytes alone: they overwrite fields
 * of the first start-of-frame marker they find and leave the coded data as it was.
 */
#include "testing/pictures/jpeg_coding.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include <QStringList>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace orvanta::testing {

namespace {

// The jump target sits beside libjpeg's error manager, so the error exit can reach it from
// info->err alone. `manager` must stay the first member for that cast to hold.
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
    // Passed twice after an error: setjmp first gives 0 and the steps run, then a longjmp brings
    // control back here with 1. This frame is still live then, as the steps are called from within
    // it.
    if (setjmp(errors.fatal) != 0) {
        return false;
    }
    steps();
    return true;
}

// A destination whose bytes this side owns however the writing ends (libjpeg's memory
// destination frees the buffer it grows from without saying so until the writing finishes).
struct GrowingDestination {
    // Must stay the first member: libjpeg hands back only this part, and of() casts its address to
    // the whole object.
    jpeg_destination_mgr manager{};
    QByteArray bytes;

    // libjpeg keeps a pointer to `manager`, so this object must neither move nor die before the
    // writing ends. The three callbacks are lambdas without captures, as libjpeg takes plain
    // function pointers, and find their object through of().
    void attach(jpeg_compress_struct& info)
    {
        manager.init_destination = [](j_compress_ptr writer) {
            of(writer).grow(0);
        };
        manager.empty_output_buffer = [](j_compress_ptr writer) -> boolean {
            GrowingDestination& destination = of(writer);
            // libjpeg calls this when the buffer is full and expects the whole of it to be taken,
            // so writing goes on at the old end: after the first 64 KB, at byte 65536 of 131072.
            destination.grow(destination.bytes.size());
            return TRUE;
        };
        manager.term_destination = [](j_compress_ptr writer) {
            GrowingDestination& destination = of(writer);
            // The buffer is larger than the file, so the part libjpeg left unused is cut off.
            // Until this has run, `bytes` ends in filler.
            destination.bytes.truncate(destination.bytes.size() -
                                       static_cast<qsizetype>(destination.manager.free_in_buffer));
        };
        info.dest = &manager;
    }

    static GrowingDestination& of(j_compress_ptr writer)
    {
        return *reinterpret_cast<GrowingDestination*>(writer->dest);
    }

    // Doubles the bytes (64 KB at first), the writer going on at `written`.
    void grow(qsizetype written)
    {
        // Resizing may move the bytes, so libjpeg's write pointer and free count are both set anew
        // after it. What was written before is kept.
        bytes.resize(std::max<qsizetype>(64 * 1024, bytes.size() * 2));
        manager.next_output_byte = reinterpret_cast<JOCTET*>(bytes.data()) + written;
        manager.free_in_buffer = static_cast<std::size_t>(bytes.size() - written);
    }
};

// One scan of a single component, carrying its coefficients from first to last in zigzag order. A
// `previousBit` of 0 marks a first pass, which leaves out the lowest `bit` bits; a refinement
// passes the `bit` of the pass before it as `previousBit` and sends one bit more.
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

// `count` scans: the DC of every component in one scan and then refined, the AC coefficients of
// each component in bands of their own (as many bands as the count allows, one coefficient to a
// band at most), and once every coefficient has its band, the luma's AC coefficients split into
// more and more bit planes (at most ten) until the count is reached.
std::vector<jpeg_scan_info> manyScans(int components, int count)
{
    constexpr int kAcCoefficients = 63;
    constexpr int kMostBitPlanes = 10;
    const auto componentCount = static_cast<std::size_t>(components);
    std::vector<int> bands(componentCount, 1);
    // Two DC scans and one AC scan for each component are the least there can be; the rest is
    // dealt out in turns. With 3 components and 10 scans, 5 are left over and the bands become 3,
    // 3 and 2, which gives 8 AC scans and 2 DC scans.
    int unbanded = count - 2 - components;
    for (int added = 1; unbanded > 0 && added < kAcCoefficients; ++added) {
        for (std::size_t component = 0; component < componentCount && unbanded > 0; ++component) {
            ++bands[component];
            --unbanded;
        }
    }
    std::vector<int> lumaPlanes(kAcCoefficients, 1);
    // Above zero only when every component already has 63 bands, which for 3 components means more
    // than 191 scans. The bit planes end at 630 luma scans, so 3 components reach 758 scans at
    // most and a larger count yields no more.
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
    // The first DC scan leaves out the lowest bit and the second sends it. Both go ahead of the AC
    // scans, since libjpeg refuses an AC scan of a component whose DC has not been sent.
    dc.Al = 1;
    scans.push_back(dc);
    dc.Ah = 1;
    dc.Al = 0;
    scans.push_back(dc);
    for (int component = 0; component < components; ++component) {
        const int bandCount = bands[static_cast<std::size_t>(component)];
        for (int band = 0; band < bandCount; ++band) {
            // Integer division shares out coefficients 1 to 63 without gap or overlap: two bands
            // give 1 to 31 and 32 to 63. With 63 bands, each band holds one coefficient and
            // `first` is band + 1.
            const int first = 1 + band * kAcCoefficients / bandCount;
            const int last = (band + 1) * kAcCoefficients / bandCount;
            const int planes = component == 0 && bandCount == kAcCoefficients
                                   ? lumaPlanes[static_cast<std::size_t>(first - 1)]
                                   : 1;
            scans.push_back(scan(component, first, last, 0, planes - 1));
            // Each refinement takes up where the scan before it stopped: 3 planes give a first
            // pass without the 2 lowest bits, then 2 to 1, then 1 to 0.
            for (int bit = planes - 1; bit > 0; --bit) {
                scans.push_back(scan(component, first, last, bit, bit - 1));
            }
        }
    }
    return scans;
}

// A progression by spectral selection alone: the DC of every component, then bands of the
// luma's AC coefficients and the chroma's (or other inks') AC coefficients each whole.
std::vector<jpeg_scan_info> spectralScans(int components)
{
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int component = 0; component < components; ++component) {
        dc.component_index[component] = component;
    }
    scans.push_back(dc);
    // The last two arguments stay 0 throughout, so every coefficient arrives at full precision in
    // its one scan.
    scans.push_back(scan(0, 1, 5, 0, 0));
    scans.push_back(scan(0, 6, 14, 0, 0));
    scans.push_back(scan(0, 15, 63, 0, 0));
    for (int component = 1; component < components; ++component) {
        scans.push_back(scan(component, 1, 63, 0, 0));
    }
    return scans;
}

// libjpeg's usual progression, each scan carrying one component: the DC coefficients with their
// low bit left out and then refined, and for each component, its AC coefficients in two bands
// with their low bit left out, then refined.
std::vector<jpeg_scan_info> oneComponentScans(int components)
{
    std::vector<jpeg_scan_info> scans;
    for (int component = 0; component < components; ++component) {
        scans.push_back(scan(component, 0, 0, 0, 1));
        scans.push_back(scan(component, 1, 5, 0, 1));
        scans.push_back(scan(component, 6, 63, 0, 1));
    }
    for (int component = 0; component < components; ++component) {
        // The refinements name bit 1 as already sent, matching the first passes above. One scan
        // refines both AC bands together, so a component takes five scans in all, 15 for three
        // components.
        scans.push_back(scan(component, 0, 0, 1, 0));
        scans.push_back(scan(component, 1, 63, 1, 0));
    }
    return scans;
}

// Sampling factors written as cjpeg's -sample takes them ("2x2,1x1,1x1") into the components;
// false when they do not read as such.
bool setSampling(const QString& sampling, jpeg_compress_struct& info)
{
    const QStringList factors = sampling.split(QLatin1Char(','));
    if (factors.size() > info.num_components) {
        return false;
    }
    for (int component = 0; component < info.num_components; ++component) {
        // Components beyond the end of the list keep 1x1, so a lone "1x1" sets every component to
        // full resolution.
        int horizontal = 1;
        int vertical = 1;
        if (component < factors.size()) {
            const QStringList both = factors.at(component).split(QLatin1Char('x'));
            bool horizontalRead = false;
            bool verticalRead = false;
            // A missing half reads as an empty string, which toInt rejects. Only the form is
            // checked here; libjpeg itself refuses factors out of its range when compression
            // starts.
            horizontal = both.value(0).toInt(&horizontalRead);
            vertical = both.value(1).toInt(&verticalRead);
            if (both.size() != 2 || !horizontalRead || !verticalRead) {
                return false;
            }
        }
        info.comp_info[component].h_samp_factor = horizontal;
        info.comp_info[component].v_samp_factor = vertical;
    }
    return true;
}

// Lays out one row as libjpeg reads it, with the samples of a pixel side by side. `picture` must
// already be Grayscale8 for grey and inks or RGB32 for the rest, and `row` must hold width times
// the number of components.
void fillRow(const QImage& picture, int y, JpegCoding::Colours colours, std::vector<JSAMPLE>& row)
{
    const int width = picture.width();
    if (colours == JpegCoding::Colours::Grey) {
        std::copy_n(picture.constScanLine(y), width, row.begin());
        return;
    }
    if (colours == JpegCoding::Colours::Cmyk || colours == JpegCoding::Colours::Ycck) {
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

// The order of the settings matters: jpeg_set_defaults needs the input colour space and resets
// what was set before, and jpeg_set_colorspace resets the sampling factors, so sampling, restarts
// and scans follow them.
QByteArray encodeJpeg(const QImage& picture, const JpegCoding& coding)
{
    using Colours = JpegCoding::Colours;
    const bool grey = coding.colours == Colours::Grey;
    const bool inks = coding.colours == Colours::Cmyk || coding.colours == Colours::Ycck;
    const bool fromTones = grey || inks;
    const QImage source =
        picture.convertToFormat(fromTones ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (source.isNull()) {
        return {};
    }
    const int components = grey ? 1 : (inks ? 4 : 3);
    const J_COLOR_SPACE inputSpace = grey ? JCS_GRAYSCALE : (inks ? JCS_CMYK : JCS_RGB);
    jpeg_compress_struct info{};
    EncodeErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnFatalError;
    GrowingDestination destination;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(source.width()) *
                             static_cast<std::size_t>(components));
    // Declared outside the guarded steps because libjpeg keeps a pointer to the list while it
    // codes.
    std::vector<jpeg_scan_info> scans;
    jpeg_create_compress(&info);
    const bool encodedWhole = runGuarded(errors, [&] {
        destination.attach(info);
        info.image_width = static_cast<JDIMENSION>(source.width());
        info.image_height = static_cast<JDIMENSION>(source.height());
        info.input_components = components;
        info.in_color_space = inputSpace;
        jpeg_set_defaults(&info);
        // YCbCr and grey need no call here, as they are libjpeg's defaults for RGB and grey input.
        if (coding.colours == Colours::Cmyk) {
            jpeg_set_colorspace(&info, JCS_CMYK);
        } else if (coding.colours == Colours::Ycck) {
            jpeg_set_colorspace(&info, JCS_YCCK);
        } else if (coding.colours == Colours::Rgb) {
            jpeg_set_colorspace(&info, JCS_RGB);
        }
        jpeg_set_quality(&info, coding.quality, TRUE);
        // An explicit `sampling` wins over `fullChroma`; when neither is given, libjpeg's factors
        // stay.
        const QString sampling = coding.fullChroma && coding.sampling.isEmpty()
                                     ? QStringLiteral("1x1")
                                     : coding.sampling;
        if (!sampling.isEmpty() && !setSampling(sampling, info)) {
            // Raised as a libjpeg error, so that a malformed string leaves by the same jump as
            // libjpeg's own failures and gives an empty result.
            info.err->msg_code = JERR_BAD_SAMPLING;
            info.err->error_exit(reinterpret_cast<j_common_ptr>(&info));
        }
        info.restart_interval = static_cast<unsigned int>(coding.restartInterval);
        info.arith_code = coding.arithmetic ? TRUE : FALSE;
        // The first match wins: a scan count above 0 makes the file progressive even without
        // `progressive`, and one scan per component goes before the choice of refinement.
        if (coding.progressiveScans > 0) {
            scans = manyScans(components, coding.progressiveScans);
        } else if (coding.progressive && coding.scanPerComponent) {
            scans = oneComponentScans(components);
        } else if (coding.progressive && !coding.refinementScans) {
            scans = spectralScans(components);
        } else if (coding.progressive) {
            jpeg_simple_progression(&info);
        } else if (coding.scanPerComponent) {
            for (int component = 0; component < components; ++component) {
                // Scans over all coefficients, 0 to 63, keep the file sequential; libjpeg tells a
                // progressive file by scans that cover fewer.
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
    jpeg_destroy_compress(&info);
    // After an error the destination may hold part of a file, which is dropped.
    if (!encodedWhole) {
        return {};
    }
    return destination.bytes;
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
            // Both fields are 16 bits wide, high byte first: a width of 300 is stored as 1 and 44.
            // Only the first frame header is changed, and a file without one comes back as it was.
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

QByteArray withDeclaredSampling(QByteArray jpeg, int component, int horizontal, int vertical)
{
    // The first start-of-frame marker: marker, length (2), precision (1), height (2), width (2),
    // components (1), then for each its identifier, factors (horizontal in the high nibble) and
    // table.
    for (qsizetype i = 2; i + 10 + 3 * component + 1 < jpeg.size(); ++i) {
        const auto marker = static_cast<quint8>(jpeg[i + 1]);
        if (static_cast<quint8>(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xCF &&
            marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Component entries are 3 bytes each and start at i + 10, so the factors of component
            // 1 are at i + 14. Factors 2 and 1 are stored as 0x21.
            jpeg[i + 10 + 3 * component + 1] = static_cast<char>((horizontal << 4) | vertical);
            break;
        }
    }
    return jpeg;
}

QImage libjpegGreyDecode(const QByteArray& jpeg, int reduction)
{
    jpeg_decompress_struct info{};
    EncodeErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnFatalError;
    QImage grey;
    jpeg_create_decompress(&info);
    const bool decoded = runGuarded(errors, [&] {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        // Ink files leave the steps early without an error, so `grey` is still null and that is
        // what the caller gets.
        if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
            info.jpeg_color_space != JCS_RGB) {
            return;
        }
        // These settings come after jpeg_read_header, which fills in its own defaults for them.
        info.out_color_space = JCS_GRAYSCALE;
        info.scale_num = 1;
        info.scale_denom = static_cast<unsigned int>(reduction);
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);
        // The size is known once decompression has started, and libjpeg rounds it up: 100 pixels
        // at a reduction of 8 give 13.
        grey = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                      QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y) {
            JSAMPROW row = grey.scanLine(y);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    });
    jpeg_destroy_decompress(&info);
    // A decode that failed midway may have filled some rows, so the picture is given up whole.
    return decoded ? grey : QImage();
}

} // namespace orvanta::testing
