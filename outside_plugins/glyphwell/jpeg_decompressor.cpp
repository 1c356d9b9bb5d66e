#include "outside_plugins/glyphwell/jpeg_decompressor.h"

#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "platform/image/picture_data_check.h"

// The input and coefficient controllers and the entropy decoder's public part, to know where
// the decoder is when the data runs out.
#include <jerror.h>
#include <jpegint.h>

#include <algorithm>
#include <cstring>

namespace orvanta {

namespace {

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
    switch (report->manager.msg_code) {
    // The Huffman decoder needed bits the scan's data did not have (its greedy read ahead at
    // the end of the data says nothing); an arithmetic scan's code could not be decoded; a
    // restart marker was missing: the blocks after it would not be the file's. The page is
    // refused, and decoding the rest (every later scan of a progressive file) would only cost
    // time and memory.
    case JWRN_HIT_MARKER:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        std::longjmp(report->fatal, 1);
    default:
        return;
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
    auto* report = reinterpret_cast<DecodeReport*>(info->err);
    if (decompressor->input_scan_number > kMaxJpegScans) {
        report->tooManyScans = true;
        info->err->msg_code = JERR_BAD_PROGRESSION;
        info->err->error_exit(info);
    }
    for (int index = 0; index < decompressor->comps_in_scan; ++index) {
        const jpeg_component_info* component = decompressor->cur_comp_info[index];
        if (component != nullptr && component->component_index < 32) {
            report->scannedComponents |= 1U << component->component_index;
        }
    }
}

// The leading fields of libjpeg's arithmetic decoder (jdarith.c), unchanged since arithmetic
// decoding came to libjpeg: its code register C (the code value's offset in the coding
// interval, and the bits read ahead), its interval A and its bit counter.
struct ArithmeticDecoderState {
    jpeg_entropy_decoder pub;
    JLONG c;
    JLONG a;
    int ct;
};

// How many zero bytes an arithmetic decoder may take past the end of a complete scan's data
// while its code register still holds some of the code value. The encoder ends a scan on the
// value of its final interval with the most trailing zero bits, and leaves out the zero bytes
// that end it; the decoder reads a byte only when its interval's last bit enters it, so it
// has at most 2 bytes of the interval's 16 bits past the value's last one, and a carry that
// turned the encoder's last pending 0xFF bytes to zeros adds those. Past that, a complete
// scan's register is zero: the value is its interval's bottom, every later decision the
// encoder's lowest choice, blank blocks, and the bytes for them are zeros the file need not
// hold. A register still holding part of the value there is the code of a scan whose bytes
// were cut. (A cut where the register happens to be zero, as at the very start of a scan's
// data, leaves a scan that is, byte for byte, the complete one of a picture blank from there
// on: no decoder can tell the two apart.)
constexpr int kMostZeroBytesPastCompleteScan = 4;

// Whether the decoder is inside an arithmetic-coded scan's data (not reading markers).
bool inArithmeticScan(j_decompress_ptr info)
{
    return info->arith_code && info->input_scan_number > 0 && info->inputctl != nullptr &&
           info->coef != nullptr && info->entropy != nullptr &&
           info->inputctl->consume_input == info->coef->consume_data;
}

void startSource(j_decompress_ptr) {}

boolean refillSource(j_decompress_ptr info)
{
    auto* report = reinterpret_cast<DecodeReport*>(info->err);
    if (inArithmeticScan(info)) {
        // Zeros, one byte at a time, as the encoder left them out.
        static const JOCTET kZero[1] = {0};
        const auto* state = reinterpret_cast<const ArithmeticDecoderState*>(info->entropy);
        // The register is read only when the decoder asks for a byte, which it does with its
        // bit counter run out (below zero).
        const bool registerKnown = state->ct < 0 && state->ct >= -17;
        if (report->zeroBytesPastEnd < kMostZeroBytesPastCompleteScan) {
            ++report->zeroBytesPastEnd;
            info->src->next_input_byte = kZero;
            info->src->bytes_in_buffer = 1;
            return TRUE;
        }
        if (!registerKnown || state->c != 0) {
            report->manager.msg_code = JWRN_HIT_MARKER;
            std::longjmp(report->fatal, 1);
        }
    }
    // As libjpeg's memory source: a warning and an end-of-image marker in place of the data.
    // The Huffman decoder warns (JWRN_HIT_MARKER) when it needs bits past it; the arithmetic
    // decoder goes on from zeros.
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

std::int64_t roundedUp(std::int64_t value, std::int64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

std::int64_t jpegDecodeBytes(const jpeg_decompress_struct& info, bool keepingCoefficients)
{
    int maxH = 1;
    int maxV = 1;
    for (int index = 0; index < info.num_components; ++index) {
        maxH = std::max(maxH, info.comp_info[index].h_samp_factor);
        maxV = std::max(maxV, info.comp_info[index].v_samp_factor);
    }
    const std::int64_t width = info.image_width;
    const std::int64_t height = info.image_height;
    // Tables, and a few rows of blocks of every component in each of the decoder's stages
    // (context rows, upsampling, colour conversion), with room to spare.
    std::int64_t bytes = std::int64_t(2) * 1024 * 1024 +
                         width * info.num_components * maxV * DCTSIZE * 8 * int(sizeof(JSAMPLE));
    if (keepingCoefficients) {
        for (int index = 0; index < info.num_components; ++index) {
            const jpeg_component_info& component = info.comp_info[index];
            const std::int64_t columns = roundedUp(
                roundedUp(width * component.h_samp_factor, maxH * DCTSIZE) / (maxH * DCTSIZE),
                component.h_samp_factor);
            const std::int64_t rows = roundedUp(
                roundedUp(height * component.v_samp_factor, maxV * DCTSIZE) / (maxV * DCTSIZE),
                component.v_samp_factor);
            bytes += columns * rows * std::int64_t(sizeof(JBLOCK));
        }
    }
    return bytes;
}

JpegDecompressor::JpegDecompressor(const QByteArray& bytes, DecodeMemoryBudget& budget,
                                   DecodeMemoryBudget::Share* held, std::int64_t heldBeside)
    : m_bytes(bytes)
    , m_budget(budget)
    , m_held(held)
    , m_heldBeside(heldBeside)
{
    m_info.err = jpeg_std_error(&m_report.manager);
    m_report.manager.error_exit = jumpOnFatalError;
    m_report.manager.emit_message = noteWarning;
    m_progress.progress_monitor = watchScans;
    m_source.init_source = startSource;
    m_source.fill_input_buffer = refillSource;
    m_source.skip_input_data = skipSource;
    m_source.resync_to_restart = jpeg_resync_to_restart;
    m_source.term_source = endSource;
    m_source.next_input_byte = reinterpret_cast<const JOCTET*>(m_bytes.constData());
    m_source.bytes_in_buffer = static_cast<std::size_t>(m_bytes.size());
}

JpegDecompressor::~JpegDecompressor()
{
    if (m_created) {
        jpeg_destroy_decompress(&m_info);
    }
}

void JpegDecompressor::readHeader(bool readingCoefficients, std::int64_t besideCoefficients)
{
    jpeg_create_decompress(&m_info);
    m_created = true;
    m_info.progress = &m_progress;
    m_info.src = &m_source;
    jpeg_read_header(&m_info, TRUE);
    const bool keepingCoefficients = readingCoefficients || jpeg_has_multiple_scans(&m_info);
    m_neededBytes = jpegDecodeBytes(m_info, keepingCoefficients) +
                    (keepingCoefficients ? besideCoefficients : 0);
    // The file's own data bounds the work it may ask for: a page of blank blocks far larger than
    // its data (an arithmetic decoder goes on from zeros past the data's end, a block costing it
    // almost nothing) would have libjpeg keep and fill its coefficients. One too large for the
    // whole budget is refused for that first, below.
    if (m_held == nullptr && m_neededBytes <= m_budget.totalBytes() &&
        jpegBlocksExceedData(declaredBlocks(), m_bytes.size())) {
        m_report.tooLittleData = true;
        m_info.err->msg_code = JERR_BAD_LENGTH;
        m_info.err->error_exit(reinterpret_cast<j_common_ptr>(&m_info));
    }
    if (m_held != nullptr && m_held->isHeld()) {
        if (m_held->bytes() < m_heldBeside + m_neededBytes) {
            m_held->resize(m_heldBeside + m_neededBytes);
        }
    } else {
        m_share = m_budget.take(m_neededBytes);
        if (!m_share.isHeld()) {
            m_report.neededTooMuchMemory = true;
            m_info.err->msg_code = JERR_OUT_OF_MEMORY;
            m_info.err->error_exit(reinterpret_cast<j_common_ptr>(&m_info));
        }
    }
    // libjpeg refuses to take more than the share (JERR_NO_BACKING_STORE) rather than exceed it.
    m_info.mem->max_memory_to_use = static_cast<long>(m_neededBytes);
    m_fromInks = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
}

void JpegDecompressor::startGrey(int reduction)
{
    m_info.out_color_space = m_fromInks ? JCS_CMYK : JCS_GRAYSCALE;
    m_info.scale_num = 1;
    m_info.scale_denom = static_cast<unsigned int>(reduction);
    m_info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&m_info);
}

int JpegDecompressor::cropColumns(int left, int width)
{
    // One iMCU column more on each side: an upsampled component's samples at the edges of the
    // range are smoothed with their neighbours beyond it, as in a decode of the whole width.
    const int margin = m_info.max_h_samp_factor * m_info.min_DCT_scaled_size;
    const int first = std::max(0, left - margin);
    const int end = std::min(outputWidth(), left + width + margin);
    auto offset = static_cast<JDIMENSION>(first);
    auto kept = static_cast<JDIMENSION>(end - first);
    jpeg_crop_scanline(&m_info, &offset, &kept);
    // The samples of each component the kept columns take. libjpeg-turbo before 3.0 counts them
    // as if every component were scaled by the smallest DCT size, which a component sampled
    // below the finest is not (the luma of 1x1,4x1,4x1 at a half is decoded at full size and
    // upsampled twice): the upsampler would then fill only part of each row.
    for (int index = 0; index < m_info.num_components; ++index) {
        jpeg_component_info& component = m_info.comp_info[index];
        const auto samples = static_cast<std::int64_t>(m_info.output_width) *
                             component.h_samp_factor * component.DCT_scaled_size;
        const std::int64_t unit =
            std::int64_t(m_info.max_h_samp_factor) * m_info.min_DCT_scaled_size;
        component.downsampled_width = static_cast<JDIMENSION>((samples + unit - 1) / unit);
    }
    return static_cast<int>(offset);
}

void JpegDecompressor::skipRows(int count)
{
    if (count > 0) {
        jpeg_skip_scanlines(&m_info, static_cast<JDIMENSION>(count));
    }
}

bool JpegDecompressor::readRows(QImage& grey, int firstRow, int count, int firstColumn,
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
        const JSAMPLE* from = inks.data() + static_cast<std::size_t>(firstColumn) * samplesPerPixel;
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

std::int64_t JpegDecompressor::declaredBlocks() const
{
    std::int64_t blocks = 0;
    for (int index = 0; index < m_info.num_components; ++index) {
        const jpeg_component_info& component = m_info.comp_info[index];
        blocks += std::int64_t(component.width_in_blocks) * component.height_in_blocks;
    }
    return blocks;
}

bool JpegDecompressor::allRowsFromData() const
{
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

} // namespace orvanta
