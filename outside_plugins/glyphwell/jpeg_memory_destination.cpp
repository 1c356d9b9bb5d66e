/*
 * Collects a JPEG writer's output in a QByteArray through libjpeg's destination callbacks: attach
 * sets the first size and the share, start allocates that room, grow doubles it whenever it fills,
 * and finish trims it. takeWritten then moves the bytes out, or gives an empty array if finish has
 * not run since attach. Both allocations go through makeRoom, whose failure the callbacks turn
 * into a libjpeg fatal error.
 */
#include "outside_plugins/glyphwell/jpeg_memory_destination.h"

#include <jerror.h>

#include <algorithm>
#include <new>
#include <utility>

namespace orvanta {

namespace {

constexpr qsizetype kLeastBytes = 16 * 1024;

} // namespace

JpegMemoryDestination::JpegMemoryDestination()
{
    m_manager.init_destination = start;
    m_manager.empty_output_buffer = grow;
    m_manager.term_destination = finish;
}

void JpegMemoryDestination::attach(jpeg_compress_struct& writer, qsizetype initialBytes,
                                   DecodeMemoryBudget::Share& counted, std::int64_t countedBeside)
{
    // The floor keeps the size above zero, which doubling could never enlarge.
    m_initialBytes = m_growthsLeft < 0 ? std::max(kLeastBytes, initialBytes) : kLeastBytes;
    m_counted = &counted;
    m_countedBeside = countedBeside;
    m_finished = false;
    writer.dest = &m_manager;
}

QByteArray JpegMemoryDestination::takeWritten()
{
    if (!m_finished) {
        return {};
    }
    m_finished = false;
    return std::exchange(m_bytes, QByteArray());
}

JpegMemoryDestination& JpegMemoryDestination::of(j_compress_ptr writer)
{
    return *reinterpret_cast<JpegMemoryDestination*>(writer->dest);
}

void JpegMemoryDestination::start(j_compress_ptr writer)
{
    JpegMemoryDestination& destination = of(writer);
    if (!destination.makeRoom(0, destination.m_initialBytes)) {
        ERREXIT1(writer, JERR_OUT_OF_MEMORY, 0);
    }
}

boolean JpegMemoryDestination::grow(j_compress_ptr writer)
{
    // libjpeg asks for room once it has filled all it had.
    JpegMemoryDestination& destination = of(writer);
    // The whole array counts as written, whatever free_in_buffer says: 16384 full bytes become
    // 32768, with writing resumed at offset 16384.
    const qsizetype written = destination.m_bytes.size();
    const bool failedForTesting = destination.m_growthsLeft == 0;
    if (destination.m_growthsLeft > 0) {
        --destination.m_growthsLeft;
    }
    if (failedForTesting || !destination.makeRoom(written, written * 2)) {
        ERREXIT1(writer, JERR_OUT_OF_MEMORY, 1);
    }
    return TRUE;
}

void JpegMemoryDestination::finish(j_compress_ptr writer)
{
    JpegMemoryDestination& destination = of(writer);
    // Drops the unused tail: 32768 bytes with 12768 free leave 20000.
    destination.m_bytes.truncate(destination.m_bytes.size() -
                                 static_cast<qsizetype>(destination.m_manager.free_in_buffer));
    destination.m_bytes.squeeze();
    destination.m_finished = true;
}

bool JpegMemoryDestination::makeRoom(qsizetype written, qsizetype totalBytes)
{
    try {
        // Resizing keeps the bytes written but may move them, so the writer's pointer is set anew
        // below.
        m_bytes.resize(totalBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The share is raised only after the allocation succeeded, and is never lowered here.
    if (m_counted != nullptr && m_counted->bytes() < m_countedBeside + totalBytes) {
        m_counted->resize(m_countedBeside + totalBytes);
    }
    m_manager.next_output_byte = reinterpret_cast<JOCTET*>(m_bytes.data()) + written;
    m_manager.free_in_buffer = static_cast<std::size_t>(totalBytes - written);
    return true;
}

} // namespace orvanta
