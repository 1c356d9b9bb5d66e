#include "outside_plugins/glyphwell/grey_jpeg_page.h"

#include "outside_plugins/glyphwell/jpeg_decompressor.h"

#include <QtDebug>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace orvanta {

namespace {

bool isDctReduction(int reduction)
{
    return reduction == 1 || reduction == 2 || reduction == 4 || reduction == 8;
}

// A page refused for the memory its decode would take is said in the log: it is a real picture,
// too large for a reading, rather than a broken file.
QString refusalOf(JpegDecompressor& decompressor, const DecodeMemoryBudget& budget)
{
    if (!decompressor.neededTooMuchMemory()) {
        return {};
    }
    constexpr std::int64_t kMb = 1024 * 1024;
    const QString reason =
        QStringLiteral("decoding it would take more memory than all decodes share: %1 MB of %2 MB")
            .arg((decompressor.neededBytes() + kMb - 1) / kMb)
            .arg(budget.totalBytes() / kMb);
    qWarning("glyphwell: a page is not read: %s", qPrintable(reason));
    return reason;
}

// The whole picture of a file of one scan, or none when some row of it is not the file's.
QImage decodeWhole(const QByteArray& bytes, int reduction, DecodeMemoryBudget& budget,
                   QString* refusal)
{
    JpegDecompressor decompressor(bytes, budget);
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
QImage decodeRegion(const QByteArray& bytes, const QRect& storedRect, int reduction,
                    DecodeMemoryBudget& budget, QString* refusal)
{
    JpegDecompressor decompressor(bytes, budget);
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

// The buffer libjpeg's memory destination grows, freed however the writing ends.
struct WrittenBytes {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~WrittenBytes() { std::free(data); }
};

// Writes the coefficients `coefficients` read by `decompressor` as a file of one scan, into
// `written`: for a YCbCr or grey file its luma alone (a grey file), for others every component.
// Errors jump out through the decompressor's report, which the writer shares.
void writeOneScan(JpegDecompressor& decompressor, jvirt_barray_ptr* coefficients,
                  jpeg_compress_struct& writer, WrittenBytes& written)
{
    jpeg_decompress_struct& info = decompressor.info();
    writer.err = &decompressor.report().manager;
    jpeg_create_compress(&writer);
    jpeg_mem_dest(&writer, &written.data, &written.size);
    jpeg_copy_critical_parameters(&info, &writer);
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE) {
        const int lumaTable = writer.comp_info[0].quant_tbl_no;
        jpeg_set_colorspace(&writer, JCS_GRAYSCALE);
        writer.comp_info[0].quant_tbl_no = lumaTable;
    }
    // The standard Huffman tables code any coefficient; measuring better ones would cost a
    // second pass over them.
    writer.optimize_coding = FALSE;
    jpeg_write_coefficients(&writer, coefficients);
    jpeg_finish_compress(&writer);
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
    WrittenBytes written;
    bool whole = false;
    bool severalScans = false;
    const bool decoded = decompressor.run([&] {
        // The copy, while it is written, is about as large as the file's data at most.
        decompressor.readHeader(false, m_bytes.size());
        severalScans = decompressor.hasMultipleScans();
        if (!severalScans) {
            decompressor.abort();
            return;
        }
        ++m_dataDecodes;
        jvirt_barray_ptr* coefficients = decompressor.readCoefficients();
        if (!decompressor.allRowsFromData()) {
            decompressor.abort();
            return;
        }
        writerCreated = true;
        writeOneScan(decompressor, coefficients, writer, written);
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
    m_oneScan = QByteArray(reinterpret_cast<const char*>(written.data),
                           static_cast<qsizetype>(written.size));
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
    return decodeWhole(decodedBytes(), reduction, *m_budget, &m_refusal);
}

QImage GreyJpegPage::region(const QRect& storedRect, int reduction)
{
    if (m_bytes.isEmpty() || !isDctReduction(reduction) || !storedRect.isValid() ||
        !readyToDecode()) {
        return {};
    }
    return decodeRegion(decodedBytes(), storedRect, reduction, *m_budget, &m_refusal);
}

} // namespace orvanta
