#pragma once

#include "outside_plugins/glyphwell/decode_memory_budget.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <QByteArray>
#include <QImage>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace orvanta {

// What libjpeg said while it decoded. A fatal error jumps back to `fatal`; warnings go on, but
// for those that say the data lacked what the decoder needed, which stop the decode there.
struct DecodeReport {
    jpeg_error_mgr manager{};
    std::jmp_buf fatal{};
    // The decode would have needed more memory than the budget holds in all.
    bool neededTooMuchMemory = false;
    // The file holds more scans than a page may have.
    bool tooManyScans = false;
    // The frame declares more blocks than the file's data can code.
    bool tooLittleData = false;
    // The zero bytes an arithmetic decoder took past the end of the file's data.
    int zeroBytesPastEnd = 0;
    // The components that some scan has carried, one bit each.
    unsigned scannedComponents = 0;
};

// One decompression of a JPEG file held in memory, within a share of a decode memory budget:
// one it takes, or one its caller holds for all its decodes. libjpeg's fatal errors jump out of
// `run`, so the steps given to it keep nothing that needs destroying: what they make lives here
// or with the caller.
class JpegDecompressor {
public:
    // Takes its share from `budget`, or, given a `held` share, decodes within it (of which the
    // caller keeps `heldBeside` for itself), growing it without waiting when the decode needs
    // more: a holder that waited could wait for ever on decodes that wait for what it holds.
    JpegDecompressor(const QByteArray& bytes, DecodeMemoryBudget& budget,
                     DecodeMemoryBudget::Share* held = nullptr, std::int64_t heldBeside = 0);
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    // Runs `steps`; false when libjpeg stopped them with a fatal error.
    template <typename Steps> bool run(Steps&& steps)
    {
        if (setjmp(m_report.fatal) != 0) {
            return false;
        }
        steps();
        return true;
    }

    // Reads the header, then takes from the budget what the decode needs: for a file of several
    // scans, or when `readingCoefficients`, every coefficient of the picture. Waits while the
    // budget has no room for it; a decode that needs more than the whole budget stops here
    // (fatal). `besideCoefficients` is what the caller adds while the coefficients are kept.
    void readHeader(bool readingCoefficients, std::int64_t besideCoefficients = 0);
    bool hasMultipleScans() { return jpeg_has_multiple_scans(&m_info) != FALSE; }
    // The memory the decode was found to need (once the header is read).
    std::int64_t neededBytes() const { return m_neededBytes; }
    // The share the decode holds; the caller may grow it, or keep it past the decode.
    DecodeMemoryBudget::Share& share()
    {
        return m_held != nullptr && m_held->isHeld() ? *m_held : m_share;
    }

    // Starts the decompression at 1/reduction, to grey or, from inks, to the inks themselves
    // (turned into grey row by row).
    void startGrey(int reduction);
    // Reads every scan of the file and keeps its coefficients.
    jvirt_barray_ptr* readCoefficients() { return jpeg_read_coefficients(&m_info); }

    int outputWidth() const { return static_cast<int>(m_info.output_width); }
    int outputHeight() const { return static_cast<int>(m_info.output_height); }

    // Leaves out the columns well outside [left, left + width) of the reduced picture: those it
    // keeps are the whole decode's, its edges' too; the answer is where the rows it gives now
    // start.
    int cropColumns(int left, int width);
    void skipRows(int count);
    // Reads `count` rows into `grey` from its row `firstRow` on, each row's grey taken from its
    // column `firstColumn` of what the decoder gives. `inks` holds a row of inks when needed.
    // False when the decoder gave fewer rows.
    bool readRows(QImage& grey, int firstRow, int count, int firstColumn,
                  std::vector<JSAMPLE>& inks);

    // Whether every row came from the file's data, asked once the rows or coefficients are read
    // and before the decompression finishes (which frees a progressive file's coefficients):
    // every component was carried by a scan, and in a progressive file each coefficient of each
    // component has all its bits. (Data that ran short while a scan still needed it has
    // stopped the decode already.)
    bool allRowsFromData() const;

    bool neededTooMuchMemory() const { return m_report.neededTooMuchMemory; }
    bool hadTooManyScans() const { return m_report.tooManyScans; }
    bool hadTooLittleData() const { return m_report.tooLittleData; }
    // The blocks the frame declares, all components together (once the header is read).
    std::int64_t declaredBlocks() const;
    std::int64_t fileBytes() const { return m_bytes.size(); }

    void finish() { jpeg_finish_decompress(&m_info); }
    void abort() { jpeg_abort_decompress(&m_info); }

    jpeg_decompress_struct& info() { return m_info; }
    DecodeReport& report() { return m_report; }

private:
    const QByteArray& m_bytes;
    DecodeMemoryBudget& m_budget;
    DecodeMemoryBudget::Share m_share;
    DecodeMemoryBudget::Share* m_held = nullptr;
    std::int64_t m_heldBeside = 0;
    std::int64_t m_neededBytes = 0;
    jpeg_decompress_struct m_info{};
    DecodeReport m_report;
    jpeg_progress_mgr m_progress{};
    jpeg_source_mgr m_source{};
    bool m_created = false;
    bool m_fromInks = false;
};

// The memory libjpeg takes to decode the file whose header `info` holds: its row buffers and
// tables and, with `keepingCoefficients`, every coefficient of every component (2 bytes each,
// 64 to a block, the blocks padded to whole units of the component's sampling).
std::int64_t jpegDecodeBytes(const jpeg_decompress_struct& info, bool keepingCoefficients);

} // namespace orvanta
