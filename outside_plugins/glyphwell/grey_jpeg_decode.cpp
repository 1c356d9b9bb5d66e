#include "outside_plugins/glyphwell/grey_jpeg_decode.h"

#include <turbojpeg.h>

#include <memory>

namespace orvanta {

namespace {

struct HandleEnd {
    void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

QImage decodeJpegToGrey(const QByteArray& bytes, int reduction)
{
    const std::unique_ptr<void, HandleEnd> handle(tjInitDecompress());
    if (!handle || bytes.isEmpty()) {
        return {};
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling,
                            &colourSpace) != 0 ||
        width < 1 || height < 1 || reduction < 1) {
        return {};
    }
    const int scaledWidth = (width + reduction - 1) / reduction;
    const int scaledHeight = (height + reduction - 1) / reduction;
    QImage grey(scaledWidth, scaledHeight, QImage::Format_Grayscale8);
    if (grey.isNull()) {
        return {};
    }
    // The decoder stops at its first warning: corrupt data, or a file cut short, leaves rows
    // that were never written, and a warning followed by an error says only "warning".
    if (tjDecompress2(handle.get(), data, size, grey.bits(), scaledWidth,
                      static_cast<int>(grey.bytesPerLine()), scaledHeight, TJPF_GRAY,
                      TJFLAG_STOPONWARNING) != 0) {
        return {};
    }
    return grey;
}

} // namespace orvanta
