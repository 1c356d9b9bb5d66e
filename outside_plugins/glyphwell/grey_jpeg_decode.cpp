#include "outside_plugins/glyphwell/grey_jpeg_decode.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <QtDebug>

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
    // The entropy-coded data of a scan ended before its last block: the blocks after it would
    // be left blank, so the decode stops there.
    bool scanDataRanShort = false;
    // The file's data ran out while a scan was still before its last row of blocks. Huffman
    // decoding then warns that the scan ran short; arithmetic decoding goes on from zeros without
    // a word (as it does, rightly, where its encoder left trailing zeros out before the next
    // marker), so the rows after it are not the file's.
    bool ranOutBeforeLastRow = false;
    // libjpeg would have needed more memory than a decode may take.
    bool neededTooMuchMemory = false;
    // The components that some scan has carried, one bit each.
    unsigned scannedComponents = 0;
};

[[noreturn]] void jumpOnFatalError(j_common_ptr info)
{
    auto* report = reinterpret_cast<DecodeReport*>(info->err);
    if (report->manager.msg_code == JERR_NO_BACKING_STORE ||
        report->manager.msg_code == JERR_OUT_OF_MEMORY) {
        report->neededTooMuchMemory = true;
    }
    std::longjmp(report->fatal, 1);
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
        // The page is refused anyway: decoding the rest (every later scan of a progressive
        // file) would only cost time and memory.
        report->scanDataRanShort = true;
        std::longjmp(report->fatal, 1);
    }
}

// Called before each step of the decoder's input: bounds the scans and notes the components
// the scan under way carries.
void watchScans(j_common_ptr info)
{
    if (!info->is_decompressor) {
        return;
    }
    const auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
    if (decompressor->input_scan_number > kMaxJpegScans) {
        info->err->msg_code = JERR_BAD_PROGRESSION;
        info->err->error_exit(info);
    }
    auto* report = reinterpret_cast<DecodeReport*>(info->err);
    for (int index = 0; index < decompressor->comps_in_scan; ++index) {
        const jpeg_component_info* component = decompressor->cur_comp_info[index];
        if (component != nullptr && component->component_index < 32) {
            report->scannedComponents |= 1U << component->component_index;
        }
    }
}

// The file's bytes held in memory, read as libjpeg's own memory source reads them, except that
// the decoder's place is noted when the data runs out.
struct MemorySource {
    jpeg_source_mgr manager{};
};

void startSource(j_decompress_ptr) {}

boolean refillSource(j_decompress_ptr info)
{
    // A decoder inside a scan with more than its last row of blocks to go has lost data.
    auto* report = reinterpret_cast<DecodeReport*>(info->err);
    if (info->input_scan_number > 0 && info->input_iMCU_row + 1 < info->total_iMCU_rows) {
        report->ranOutBeforeLastRow = true;
    }
    // As libjpeg's memory source: a warning and an end-of-image marker in place of the data.
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    if (count <= 0) {
        return;
    }
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        (void)source->fill_input_buffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void endSource(j_decompress_ptr) {}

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
        m_progress.progress_monitor = watchScans;
        m_source.manager.init_source = startSource;
        m_source.manager.fill_input_buffer = refillSource;
        m_source.manager.skip_input_data = skipSource;
        m_source.manager.resync_to_restart = jpeg_resync_to_restart;
        m_source.manager.term_source = endSource;
        m_source.manager.next_input_byte = reinterpret_cast<const JOCTET*>(m_bytes.constData());
        m_source.manager.bytes_in_buffer = static_cast<std::size_t>(m_bytes.size());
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
        m_info.mem->max_memory_to_use = kMaxJpegDecoderMemoryBytes;
        m_info.src = &m_source.manager;
        jpeg_read_header(&m_info, TRUE);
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

    bool neededTooMuchMemory() const { return m_report.neededTooMuchMemory; }

    // Whether every row came from the file's data, asked once the rows are read and before the
    // decompression finishes (which frees a progressive file's coefficients): no scan lost its
    // data before its last row of blocks, every component was carried by a scan, and in a
    // progressive file each coefficient of each component has all its bits.
    bool allRowsFromData() const
    {
        if (m_report.scanDataRanShort || m_report.ranOutBeforeLastRow) {
            return false;
        }
        const unsigned everyComponent = (1U << m_info.num_components) - 1U;
        if ((m_report.scannedComponents & everyComponent) != everyComponent) {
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
    MemorySource m_source;
    bool m_created = false;
    bool m_fromInks = false;
};

// A page refused for the memory its decode would take is said in the log: it is a real picture,
// too large for a reading, rather than a broken file.
void noteRefusal(const GreyDecompressor& decompressor)
{
    if (decompressor.neededTooMuchMemory()) {
        qWarning("glyphwell: a page is not read: decoding it would take more than %lld MB",
                 static_cast<long long>(kMaxJpegDecoderMemoryBytes / (1024 * 1024)));
    }
}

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
    });
    if (!decoded) {
        noteRefusal(decompressor);
    }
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
    if (!decoded) {
        noteRefusal(decompressor);
    }
    if (!decoded || !complete) {
        return {};
    }
    return region;
}

QImage reducedGrey(const QImage& grey, int factor)
{
    if (factor <= 1 || grey.isNull()) {
        return grey;
    }
    const int width = (grey.width() + factor - 1) / factor;
    const int height = (grey.height() + factor - 1) / factor;
    QImage reduced(width, height, QImage::Format_Grayscale8);
    if (reduced.isNull()) {
        return {};
    }
    std::vector<int> sums(static_cast<std::size_t>(width));
    std::vector<int> counts(static_cast<std::size_t>(width));
    for (int row = 0; row < height; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int lastRow = std::min(grey.height(), (row + 1) * factor);
        for (int y = row * factor; y < lastRow; ++y) {
            const uchar* from = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                sums[static_cast<std::size_t>(x / factor)] += from[x];
                ++counts[static_cast<std::size_t>(x / factor)];
            }
        }
        uchar* out = reduced.scanLine(row);
        for (int x = 0; x < width; ++x) {
            const int count = counts[static_cast<std::size_t>(x)];
            out[x] = static_cast<uchar>((sums[static_cast<std::size_t>(x)] + count / 2) / count);
        }
    }
    return reduced;
}

} // namespace orvanta
