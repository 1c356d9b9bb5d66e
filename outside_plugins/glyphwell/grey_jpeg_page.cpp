#include "outside_plugins/glyphwell/grey_jpeg_page.h"

#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/jpeg_decompressor.h"
#include "outside_plugins/glyphwell/jpeg_memory_destination.h"
#include "platform/image/picture_data_check.h"

#include <QtDebug>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace orvanta {

namespace {

bool isDctReduction(int reduction)
{
    return reduction == 1 || reduction == 2 || reduction == 4 || reduction == 8;
}

// A page refused for the memory its decode would take, for the time its scans would, or for
// declaring more than its data can code, is said in the log: it is a real picture, too costly for a
// reading, rather than a broken file.
QString refusalOf(JpegDecompressor& decompressor, const DecodeMemoryBudget& budget)
{
    constexpr std::int64_t kMb = 1024 * 1024;
    QString reason;
    if (decompressor.neededTooMuchMemory()) {
        reason = QStringLiteral(
                     "decoding it would take more memory than all decodes share: %1 MB of %2 MB")
                     .arg((decompressor.neededBytes() + kMb - 1) / kMb)
                     .arg(budget.totalBytes() / kMb);
    } else if (decompressor.hadTooLittleData()) {
        const jpeg_decompress_struct& info = decompressor.info();
        reason = jpegDataRefusalReason(int(info.image_width), int(info.image_height),
                                       decompressor.declaredBlocks(), decompressor.fileBytes());
    } else if (decompressor.hadTooManyScans()) {
        reason = QStringLiteral("it is coded in more than %1 scans, more than a page may have: "
                                "decoding them would take too long")
                     .arg(kMaxJpegScans);
    } else {
        return {};
    }
    qWarning("glyphwell: a page is not read: %s", qPrintable(reason));
    return reason;
}

// The whole picture of a file of one scan decoded by `decompressor`, or none when some row of it is
// not the file's.
QImage decodeWhole(JpegDecompressor& decompressor, int reduction, const DecodeMemoryBudget& budget,
                   QString* refusal)
{
    QImage grey;
    std::vector<JSAMPLE> inks;
    bool whole = false;
    const bool decoded = decompressor.run([&] {
        decompressor.readHeader(false);
        decompressor.startGrey(reduction);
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
        *refusal = refusalOf(decompressor, budget);
    }
    if (!decoded || !whole) {
        return {};
    }
    return grey;
}

// The part of a file of one scan that `storedRect` covers, for a file found whole.
QImage decodeRegion(JpegDecompressor& decompressor, const QRect& storedRect, int reduction,
                    const DecodeMemoryBudget& budget, QString* refusal)
{
    QImage region;
    std::vector<JSAMPLE> inks;
    bool complete = false;
    const bool decoded = decompressor.run([&] {
        decompressor.readHeader(false);
        decompressor.startGrey(reduction);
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
        *refusal = refusalOf(decompressor, budget);
    }
    if (!decoded || !complete) {
        return {};
    }
    return region;
}

// Whether the first component (the luma) has the largest sampling factors both ways: then its
// blocks cover the picture as those of a grey file of the picture's size, 1x1 sampled, do.
bool lumaSampledFinest(const jpeg_decompress_struct& info)
{
    return info.comp_info[0].h_samp_factor == info.max_h_samp_factor &&
           info.comp_info[0].v_samp_factor == info.max_v_samp_factor;
}

// Blanks every component's coefficients but the first: a picture decoded to grey from a YCbCr
// file takes only the luma, and blank blocks cost the copy a few bits each to write and to read.
void blankChroma(j_decompress_ptr info, jvirt_barray_ptr* coefficients)
{
    for (int index = 1; index < info->num_components; ++index) {
        const jpeg_component_info& component = info->comp_info[index];
        const auto rows =
            static_cast<JDIMENSION>((component.height_in_blocks + component.v_samp_factor - 1) /
                                    component.v_samp_factor * component.v_samp_factor);
        const auto columns =
            static_cast<std::size_t>((component.width_in_blocks + component.h_samp_factor - 1) /
                                     component.h_samp_factor * component.h_samp_factor);
        for (JDIMENSION row = 0; row < rows; ++row) {
            JBLOCKARRAY blocks = info->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(info),
                                                               coefficients[index], row, 1, TRUE);
            std::memset(blocks[0], 0, columns * sizeof(JBLOCK));
        }
    }
}

// The blocks of an MCU of a scan that carries every component of the file `writer` writes.
int blocksInMcu(const jpeg_compress_struct& writer)
{
    int blocks = 0;
    for (int index = 0; index < writer.num_components; ++index) {
        blocks += writer.comp_info[index].h_samp_factor * writer.comp_info[index].v_samp_factor;
    }
    return blocks;
}

// Writes the coefficients `coefficients` read by `decompressor` as a file of one scan, into
// `written`. A YCbCr or grey file whose luma is sampled finest gives its luma alone, a grey
// file of the same size; a YCbCr file whose luma is sampled below some chroma keeps every
// component, the chroma blank, so that the decode upsamples the luma as it would the file's;
// others keep every component. A scan of several components holds at most
// C_MAX_BLOCKS_IN_MCU blocks an MCU (libjpeg's decoder has the same bound), and a file whose
// every scan carries one component may have more (1x1,4x4,4x4: 33): its copy then has a scan
// for each component, and the answer is true. Errors jump out through the decompressor's
// report, which the writer shares.
bool writeOneScan(JpegDecompressor& decompressor, jvirt_barray_ptr* coefficients,
                  jpeg_compress_struct& writer, JpegMemoryDestination& written,
                  qsizetype expectedBytes)
{
    jpeg_decompress_struct& info = decompressor.info();
    writer.err = &decompressor.report().manager;
    jpeg_create_compress(&writer);
    // The copy's bytes are counted with the coefficients, in the room taken for it beside them.
    written.attach(writer, expectedBytes, decompressor.share(),
                   decompressor.neededBytes() - expectedBytes);
    jpeg_copy_critical_parameters(&info, &writer);
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE) {
        if (lumaSampledFinest(info)) {
            const int lumaTable = writer.comp_info[0].quant_tbl_no;
            jpeg_set_colorspace(&writer, JCS_GRAYSCALE);
            writer.comp_info[0].quant_tbl_no = lumaTable;
        } else {
            blankChroma(&info, coefficients);
        }
    }
    // Read by libjpeg until the writing finishes; a plain array, as errors jump past this frame.
    std::array<jpeg_scan_info, MAX_COMPONENTS> scans{};
    const bool scanPerComponent =
        writer.num_components > 1 && blocksInMcu(writer) > C_MAX_BLOCKS_IN_MCU;
    if (scanPerComponent) {
        for (int index = 0; index < writer.num_components; ++index) {
            jpeg_scan_info& scan = scans.at(static_cast<std::size_t>(index));
            scan.comps_in_scan = 1;
            scan.component_index[0] = index;
            scan.Ss = 0;
            scan.Se = DCTSIZE2 - 1;
        }
        writer.scan_info = scans.data();
        writer.num_scans = writer.num_components;
    }
    // The standard Huffman tables code any coefficient; measuring better ones would cost a
    // second pass over them.
    writer.optimize_coding = FALSE;
    jpeg_write_coefficients(&writer, coefficients);
    jpeg_finish_compress(&writer);
    return scanPerComponent;
}

} // namespace

GreyJpegPage::GreyJpegPage(QByteArray bytes, DecodeMemoryBudget& budget)
    : m_bytes(std::move(bytes))
    , m_budget(&budget)
{}

bool GreyJpegPage::copyScans()
{
    JpegDecompressor decompressor(m_bytes, *m_budget);
    jpeg_compress_struct writer{};
    bool writerCreated = false;
    JpegMemoryDestination written;
    if (m_copyGrowthsForTesting >= 0) {
        written.failGrowthsAfterForTesting(m_copyGrowthsForTesting);
    }
    bool whole = false;
    bool severalScans = false;
    bool copyInScans = false;
    std::int64_t oneScanDecodeBytes = 0;
    std::int64_t scansDecodeBytes = 0;
    // The copy, while it is written, is about as large as the file's data at most (its room
    // grows when it needs more).
    const qsizetype expectedBytes = m_bytes.size();
    const bool decoded = decompressor.run([&] {
        decompressor.readHeader(false, expectedBytes);
        severalScans = decompressor.hasMultipleScans();
        if (!severalScans) {
            decompressor.abort();
            return;
        }
        // A decode of the copy needs no more than one of a file of one scan like this one; of a
        // copy in a scan for each component, every coefficient besides.
        oneScanDecodeBytes = jpegDecodeBytes(decompressor.info(), false);
        scansDecodeBytes = jpegDecodeBytes(decompressor.info(), true);
        ++m_dataDecodes;
        jvirt_barray_ptr* coefficients = decompressor.readCoefficients();
        if (!decompressor.allRowsFromData()) {
            decompressor.abort();
            return;
        }
        writerCreated = true;
        copyInScans = writeOneScan(decompressor, coefficients, writer, written, expectedBytes);
        whole = true;
        decompressor.abort();
    });
    if (writerCreated) {
        jpeg_destroy_compress(&writer);
    }
    if (!decoded) {
        m_refusal = refusalOf(decompressor, *m_budget);
        m_state = State::Unreadable;
        return false;
    }
    if (!severalScans) {
        m_state = State::OneScan;
        return true;
    }
    if (!whole) {
        m_state = State::Unreadable;
        return false;
    }
    m_oneScan = written.takeWritten();
    const std::int64_t decodeBytes = copyInScans ? scansDecodeBytes : oneScanDecodeBytes;
    // The coefficients are given back; the copy, and the room its decodes take, stay held.
    m_held = std::move(decompressor.share());
    m_held.resize(m_oneScan.size() + decodeBytes);
    m_state = State::Copied;
    return true;
}

const QByteArray& GreyJpegPage::decodedBytes() const
{
    return m_state == State::Copied ? m_oneScan : m_bytes;
}

bool GreyJpegPage::readyToDecode()
{
    if (m_state == State::Unknown && !copyScans()) {
        return false;
    }
    if (m_state == State::Unreadable) {
        return false;
    }
    if (m_state == State::OneScan) {
        ++m_dataDecodes;
    }
    return true;
}

QImage GreyJpegPage::whole(int reduction)
{
    if (m_bytes.isEmpty() || !isDctReduction(reduction) || !readyToDecode()) {
        return {};
    }
    JpegDecompressor decompressor(decodedBytes(), *m_budget, heldShare(), m_oneScan.size());
    return decodeWhole(decompressor, reduction, *m_budget, &m_refusal);
}

QImage GreyJpegPage::region(const QRect& storedRect, int reduction)
{
    if (m_bytes.isEmpty() || !isDctReduction(reduction) || !storedRect.isValid() ||
        !readyToDecode()) {
        return {};
    }
    JpegDecompressor decompressor(decodedBytes(), *m_budget, heldShare(), m_oneScan.size());
    return decodeRegion(decompressor, storedRect, reduction, *m_budget, &m_refusal);
}

DecodeMemoryBudget::Share* GreyJpegPage::heldShare()
{
    return m_state == State::Copied ? &m_held : nullptr;
}

} // namespace orvanta
