#include "outside_plugins/glyphwell/grey_jpeg_decode.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace orvanta {

namespace {

// What libjpeg said while it decoded. A fatal error jumps back to `fatal`; warnings go on.
struct DecodeReport {
    jpeg_error_mgr manager{};
    std::jmp_buf fatal{};
    // The entropy-coded data of a scan ended before its last block: the blocks after it are
    // left blank.
    bool scanDataRanShort = false;
    // The file ended without its end-of-image marker, which the decoder then supplies: after
    // the last scan that is harmless, before it the file is cut short.
    bool fileEndedEarly = false;
};

[[noreturn]] void jumpOnFatalError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<DecodeReport*>(info->err)->fatal, 1);
}

void noteWarning(j_common_ptr info, int messageLevel)
{
    // Levels 0 and up are trace messages.
    if (messageLevel >= 0) {
        return;
    }
    auto* report = reinterpret_cast<DecodeReport*>(info->err);
    ++report->manager.num_warnings;
    if (report->manager.msg_code == JWRN_HIT_MARKER) {
        report->scanDataRanShort = true;
    } else if (report->manager.msg_code == JWRN_JPEG_EOF) {
        report->fileEndedEarly = true;
    }
}

void refuseEndlessScans(j_common_ptr info)
{
    if (!info->is_decompressor) {
        return;
    }
    const auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
    if (decompressor->input_scan_number > kMaxJpegScans) {
        info->err->msg_code = JERR_BAD_PROGRESSION;
        info->err->error_exit(info);
    }
}

bool isDctReduction(int reduction)
{
    return reduction == 1 || reduction == 2 || reduction == 4 || reduction == 8;
}

// One decompression of a file held in memory. libjpeg's fatal errors jump out of `run`, so the
// steps given to it keep nothing that needs destroying: what they make lives here or with the
// caller.
class GreyDecompressor {
public:
    explicit GreyDecompressor(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        m_info.err = jpeg_std_error(&m_report.manager);
        m_report.manager.error_exit = jumpOnFatalError;
        m_report.manager.emit_message = noteWarning;
        m_progress.progress_monitor = refuseEndlessScans;
    }

    ~GreyDecompressor()
    {
        if (m_created) {
            jpeg_destroy_decompress(&m_info);
        }
    }

    GreyDecompressor(const GreyDecompressor&) = delete;
    GreyDecompressor& operator=(const GreyDecompressor&) = delete;

    // Runs `steps`; false when libjpeg stopped them with a fatal error.
    template <typename Steps> bool run(Steps&& steps)
    {
        if (setjmp(m_report.fatal) != 0) {
            return false;
        }
        steps();
        return true;
    }

    // Reads the header and starts the decompression at 1/reduction, to grey or, from inks, to
    // the inks themselves (turned into grey row by row).
    void start(int reduction)
    {
        jpeg_create_decompress(&m_info);
        m_created = true;
        m_info.progress = &m_progress;
        jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char*>(m_bytes.constData()),
                     static_cast<unsigned long>(m_bytes.size()));
        jpeg_read_header(&m_info, TRUE);
        // The first scan holds only some of the components: the others come in later scans.
        m_scansSplitComponents =
            !m_info.progressive_mode && m_info.comps_in_scan < m_info.num_components;
        m_fromInks = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        m_info.out_color_space = m_fromInks ? JCS_CMYK : JCS_GRAYSCALE;
        m_info.scale_num = 1;
        m_info.scale_denom = static_cast<unsigned int>(reduction);
        m_info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&m_info);
    }

    int outputWidth() const { return static_cast<int>(m_info.output_width); }
    int outputHeight() const { return static_cast<int>(m_info.output_height); }

    // Leaves out the columns outside [left, left + width) of the reduced picture; libjpeg widens
    // the range to whole blocks, and the answer is where the rows it gives now start.
    int cropColumns(int left, int width)
    {
        auto offset = static_cast<JDIMENSION>(left);
        auto kept = static_cast<JDIMENSION>(width);
        jpeg_crop_scanline(&m_info, &offset, &kept);
        return static_cast<int>(offset);
    }

    void skipRows(int count)
    {
        if (count > 0) {
            jpeg_skip_scanlines(&m_info, static_cast<JDIMENSION>(count));
        }
    }

    // Reads `count` rows into `grey` from its row `firstRow` on, each row's grey taken from its
    // column `firstColumn` of what the decoder gives. `inks` holds a row of inks when needed.
    // False when the decoder gave fewer rows.
    bool readRows(QImage& grey, int firstRow, int count, int firstColumn,
                  std::vector<JSAMPLE>& inks)
    {
        const int givenWidth = outputWidth();
        const auto samplesPerPixel = static_cast<std::size_t>(m_info.output_components);
        if (inks.size() < static_cast<std::size_t>(givenWidth) * samplesPerPixel) {
            inks.resize(static_cast<std::size_t>(givenWidth) * samplesPerPixel);
        }
        for (int row = firstRow; row < firstRow + count; ++row) {
            JSAMPROW decoded = inks.data();
            if (jpeg_read_scanlines(&m_info, &decoded, 1) != 1) {
                return false;
            }
            uchar* out = grey.scanLine(row);
            const JSAMPLE* from =
                inks.data() + static_cast<std::size_t>(firstColumn) * samplesPerPixel;
            if (!m_fromInks) {
                std::memcpy(out, from, static_cast<std::size_t>(grey.width()));
                continue;
            }
            for (int x = 0; x < grey.width(); ++x) {
                // Photo software stores inks inverted (255 is no ink); with black, each colour is
                // ink times black, then weighed as libjpeg weighs colours into grey.
                const JSAMPLE* pixel = from + static_cast<std::size_t>(x) * 4U;
                const int black = pixel[3];
                const int red = pixel[0] * black / 255;
                const int green = pixel[1] * black / 255;
                const int blue = pixel[2] * black / 255;
                out[x] = static_cast<uchar>((red * 299 + green * 587 + blue * 114 + 500) / 1000);
            }
        }
        return true;
    }

    bool scanDataRanShort() const { return m_report.scanDataRanShort; }

    // Whether every row came from the file's data, asked once the rows are read and before the
    // decompression finishes (which frees a progressive file's coefficients). A file of several
    // scans has been taken in whole by then; a progressive one is complete when each coefficient
    // of each component has all its bits.
    bool allRowsFromData() const
    {
        if (m_report.scanDataRanShort) {
            return false;
        }
        if (!m_report.fileEndedEarly) {
            return true;
        }
        if (m_scansSplitComponents) {
            return false;
        }
        if (!m_info.progressive_mode) {
            return true;
        }
        if (m_info.coef_bits == nullptr) {
            return false;
        }
        for (int component = 0; component < m_info.num_components; ++component) {
            for (int coefficient = 0; coefficient < DCTSIZE2; ++coefficient) {
                if (m_info.coef_bits[component][coefficient] != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    void finish() { jpeg_finish_decompress(&m_info); }
    void abort() { jpeg_abort_decompress(&m_info); }

private:
    const QByteArray& m_bytes;
    jpeg_decompress_struct m_info{};
    DecodeReport m_report;
    jpeg_progress_mgr m_progress{};
    bool m_created = false;
    bool m_fromInks = false;
    bool m_scansSplitComponents = false;
};

} // namespace

QImage decodeJpegToGrey(const QByteArray& bytes, int reduction)
{
    if (bytes.isEmpty() || !isDctReduction(reduction)) {
        return {};
    }
    GreyDecompressor decompressor(bytes);
    QImage grey;
    std::vector<JSAMPLE> inks;
    bool whole = false;
    const bool decoded = decompressor.run([&] {
        decompressor.start(reduction);
        grey = QImage(decompressor.outputWidth(), decompressor.outputHeight(),
                      QImage::Format_Grayscale8);
        if (grey.isNull()) {
            decompressor.abort();
            return;
        }
        if (!decompressor.readRows(grey, 0, grey.height(), 0, inks)) {
            decompressor.abort();
            return;
        }
        whole = decompressor.allRowsFromData();
        // What follows the last row: at most the end marker, or its absence.
        decompressor.finish();
        whole = whole && !decompressor.scanDataRanShort();
    });
    if (!decoded || !whole) {
        return {};
    }
    return grey;
}

QImage decodeJpegRegionToGrey(const QByteArray& bytes, const QRect& storedRect, int reduction)
{
    if (bytes.isEmpty() || !isDctReduction(reduction) || !storedRect.isValid()) {
        return {};
    }
    GreyDecompressor decompressor(bytes);
    QImage region;
    std::vector<JSAMPLE> inks;
    bool complete = false;
    const bool decoded = decompressor.run([&] {
        decompressor.start(reduction);
        const int width = decompressor.outputWidth();
        const int height = decompressor.outputHeight();
        const int left = std::clamp(storedRect.left() / reduction, 0, width);
        const int top = std::clamp(storedRect.top() / reduction, 0, height);
        const int right =
            std::clamp((storedRect.right() + 1 + reduction - 1) / reduction, 0, width);
        const int bottom =
            std::clamp((storedRect.bottom() + 1 + reduction - 1) / reduction, 0, height);
        if (right <= left || bottom <= top) {
            decompressor.abort();
            return;
        }
        region = QImage(right - left, bottom - top, QImage::Format_Grayscale8);
        if (region.isNull()) {
            decompressor.abort();
            return;
        }
        const int givenLeft = decompressor.cropColumns(left, right - left);
        decompressor.skipRows(top);
        complete = decompressor.readRows(region, 0, region.height(), left - givenLeft, inks);
        decompressor.abort();
    });
    if (!decoded || !complete) {
        return {};
    }
    return region;
}

} // namespace orvanta
