#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "outside_plugins/glyphwell/decode_memory_budget.h"

#include <QByteArray>

#include <cstdint>

namespace orvanta {

// Where a JPEG writer puts its file: bytes this object owns, grown as the writer needs them,
// and freed with it however the writing ends. (libjpeg's own memory destination frees the
// buffer it grows from and hands the new one over only when the writing finishes, so after an
// error its caller holds a freed buffer and the live one is lost.) A failed growth is the
// writer's fatal error, never an exception through libjpeg. The bytes it holds are counted in a
// share of the decode memory budget as they grow.
class JpegMemoryDestination {
public:
    JpegMemoryDestination();
    JpegMemoryDestination(const JpegMemoryDestination&) = delete;
    JpegMemoryDestination& operator=(const JpegMemoryDestination&) = delete;

    // Makes this the destination of `writer`, which starts with `initialBytes` of room, its
    // bytes counted in `counted` beside the `countedBeside` held there for other things: the
    // share grows, without waiting, when they need more.
    void attach(jpeg_compress_struct& writer, qsizetype initialBytes,
                DecodeMemoryBudget::Share& counted, std::int64_t countedBeside);

    // For tests, before `attach`: the room starts at its least, and a growth past the first
    // `growths` fails as an allocation that fails does.
    void failGrowthsAfterForTesting(int growths) { m_growthsLeft = growths; }

    // The file written, once the writer has finished; empty before.
    QByteArray takeWritten();

private:
    static JpegMemoryDestination& of(j_compress_ptr writer);
    static void start(j_compress_ptr writer);
    static boolean grow(j_compress_ptr writer);
    static void finish(j_compress_ptr writer);
    // Gives the writer room from `written` on, the bytes grown to `totalBytes`; false when they
    // could not be.
    bool makeRoom(qsizetype written, qsizetype totalBytes);

    // First: libjpeg knows the destination by it.
    jpeg_destination_mgr m_manager{};
    QByteArray m_bytes;
    qsizetype m_initialBytes = 0;
    DecodeMemoryBudget::Share* m_counted = nullptr;
    std::int64_t m_countedBeside = 0;
    bool m_finished = false;
    // Negative: no growth fails but for want of memory.
    int m_growthsLeft = -1;
};

} // namespace orvanta
