/*
 * Makes a synthetic camera JPEG, with EXIF data and an embedded thumbnail, showing either a
 * landscape or a printed page with a name. makeCameraPicture fills one packed RGB buffer, through
 * Scene or paintNamePage, compresses it, reduces the same buffer to the thumbnail and has
 * withCameraExif write both into the final file. All variation comes from hashedUnit, which
 * depends on nothing but the seed and a position, so threads can paint bands of rows without
 * sharing changing state and the pixels do not depend on how many threads there are. A failed
 * coding or metadata step gives an empty QByteArray.
 */
#include "camera_picture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace orvanta {

namespace {

// Each step can be undone (a shift folded in by xor, or a product with an odd number modulo 2^32),
// so different inputs give different outputs. Zero stays zero.
std::uint32_t mixBits(std::uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

// A value in [-1, 1] that depends only on its three inputs.
float hashedUnit(std::uint32_t seed, std::uint32_t x, std::uint32_t y)
{
    // The inputs are mixed one inside the other, not added, so that (x, y) and (y, x) get
    // unrelated values.
    const std::uint32_t bits = mixBits(seed * 0x9e3779b9U ^ mixBits(x * 0x85ebca6bU ^ mixBits(y)));
    // Keeps 24 bits, which a float holds exactly: 0 gives -1 and the largest value gives about 1.
    return static_cast<float>(bits & 0xffffffU) / static_cast<float>(0x7fffffU) - 1.0F;
}

// Smooth value noise on a lattice of cellPx pixels, read at any pixel by interpolation.
class NoiseLayer {
public:
    // Two extra columns and rows: one for the cell that the division cuts off, one because at()
    // also reads the next lattice point. With 6000 pixels and cells of 1024 there are 5 + 2 = 7
    // columns; pixel 5999 lies in column 5 and reads column 6.
    NoiseLayer(std::uint32_t seed, int cellPx, int widthPx, int heightPx)
        : m_cellPx(cellPx)
        , m_columns(widthPx / cellPx + 2)
        , m_rows(heightPx / cellPx + 2)
        , m_values(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows))
    {
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                m_values[index(column, row)] = hashedUnit(seed, static_cast<std::uint32_t>(column),
                                                          static_cast<std::uint32_t>(row));
            }
        }
    }

    // Blends the four lattice points around the pixel, first along x, then along y. The position
    // must lie inside the size given to the constructor; nothing checks it here.
    float at(int x, int y) const
    {
        const int column = x / m_cellPx;
        const int row = y / m_cellPx;
        const float fx = smooth(static_cast<float>(x % m_cellPx) / static_cast<float>(m_cellPx));
        const float fy = smooth(static_cast<float>(y % m_cellPx) / static_cast<float>(m_cellPx));
        const float top = lerp(m_values[index(column, row)], m_values[index(column + 1, row)], fx);
        const float bottom =
            lerp(m_values[index(column, row + 1)], m_values[index(column + 1, row + 1)], fx);
        return lerp(top, bottom, fy);
    }

private:
    // Flat at both ends, so the slope does not jump at cell borders and the lattice stays
    // invisible: 0.25 gives about 0.16, 0.5 stays 0.5.
    static float smooth(float t) { return t * t * (3.0F - 2.0F * t); }
    static float lerp(float a, float b, float t) { return a + (b - a) * t; }
    std::size_t index(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
               static_cast<std::size_t>(column);
    }

    // The order of these members matters: m_values is sized from the columns and rows, which must
    // be initialized before it.
    int m_cellPx = 1;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<float> m_values;
};

// Octaves of value noise with amplitudes falling with their scale, as in landscapes and skin.
class Fractal {
public:
    // Cells halve from the largest to the smallest size: 1024 down to 64 makes five layers. The
    // smallest must be at least 1, since halving would otherwise reach a cell of 0 pixels.
    Fractal(std::uint32_t seed, int largestCellPx, int smallestCellPx, float falloff, int widthPx,
            int heightPx)
    {
        float amplitude = 1.0F;
        float total = 0.0F;
        for (int cellPx = largestCellPx; cellPx >= smallestCellPx; cellPx /= 2) {
            // The cell size shifts the seed, so the layers do not repeat one pattern at several
            // scales.
            m_layers.emplace_back(seed + static_cast<std::uint32_t>(cellPx), cellPx, widthPx,
                                  heightPx);
            m_amplitudes.push_back(amplitude);
            total += amplitude;
            amplitude *= falloff;
        }
        // With the weights adding up to 1, the sum stays in the range of a single layer, whatever
        // the number of layers: a falloff of 0.5 over two layers gives 2/3 and 1/3.
        for (float& each : m_amplitudes) {
            each /= total;
        }
    }

    float at(int x, int y) const
    {
        float sum = 0.0F;
        for (std::size_t layer = 0; layer < m_layers.size(); ++layer) {
            sum += m_layers[layer].at(x, y) * m_amplitudes[layer];
        }
        return sum;
    }

private:
    std::vector<NoiseLayer> m_layers;
    std::vector<float> m_amplitudes;
};

// Channels on the scale 0 to 255, but free to leave it while light and grain are applied; toByte
// brings them back.
struct Colour {
    float red = 0.0F;
    float green = 0.0F;
    float blue = 0.0F;
};

// The clamp lets callers pass raw noise as the share: below 0 is all a, above 1 is all b.
Colour mix(const Colour& a, const Colour& b, float t)
{
    const float clamped = std::clamp(t, 0.0F, 1.0F);
    return {a.red + (b.red - a.red) * clamped, a.green + (b.green - a.green) * clamped,
            a.blue + (b.blue - a.blue) * clamped};
}

// Centre and radius are in pixels of the full picture.
struct Disc {
    float centreX = 0.0F;
    float centreY = 0.0F;
    float radius = 0.0F;
    Colour colour;
};

// A landscape: a sky with clouds above a wavy horizon, textured ground, a few round objects
// with hard edges and shading, and the sensor's grain over everything.
class Scene {
public:
    // Each noise field gets its own seed, so that clouds, soil and horizon do not follow the same
    // pattern.
    Scene(std::uint32_t seed, int widthPx, int heightPx)
        : m_widthPx(widthPx)
        , m_heightPx(heightPx)
        , m_shape(seed * 7U + 1U, 1024, 64, 0.55F, widthPx, heightPx)
        , m_texture(seed * 7U + 2U, 512, 2, 0.72F, widthPx, heightPx)
        , m_clouds(seed * 7U + 3U, 1024, 8, 0.6F, widthPx, heightPx)
        , m_soil(seed * 7U + 4U, 256, 16, 0.6F, widthPx, heightPx)
        , m_seed(seed)
    {
        const int discCount = 9;
        for (int each = 0; each < discCount; ++each) {
            const auto index = static_cast<std::uint32_t>(each);
            // Turns the range -1 to 1 into 0 to 1. The constants 11, 12 and 13 only keep the three
            // draws of one disc apart.
            const float u = (hashedUnit(seed, index, 11U) + 1.0F) / 2.0F;
            const float v = (hashedUnit(seed, index, 12U) + 1.0F) / 2.0F;
            const float size = (hashedUnit(seed, index, 13U) + 1.0F) / 2.0F;
            // Centres fall in the lower half and radii between 3 and 11 percent of the height: 120
            // to 440 pixels at a height of 4000. The same three draws also set the colour.
            m_discs.push_back({u * static_cast<float>(widthPx),
                               (0.5F + v * 0.5F) * static_cast<float>(heightPx),
                               (0.03F + size * 0.08F) * static_cast<float>(heightPx),
                               {90.0F + 150.0F * u, 60.0F + 120.0F * v, 40.0F + 100.0F * size}});
        }
    }

    // Paints the rows from firstRow up to, not including, endRow. The pointer is to the start of
    // the whole picture, not of the band. Only those rows are written and the scene is not
    // changed, so calls for separate bands may run at the same time.
    void paintRows(unsigned char* pixels, int firstRow, int endRow) const
    {
        const Colour skyHigh{58.0F, 104.0F, 186.0F};
        const Colour skyLow{186.0F, 206.0F, 232.0F};
        const Colour cloud{244.0F, 244.0F, 246.0F};
        const Colour grass{66.0F, 112.0F, 44.0F};
        const Colour earth{128.0F, 98.0F, 62.0F};
        const float grainLevels = 8.5F;
        for (int y = firstRow; y < endRow; ++y) {
            unsigned char* line =
                pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_widthPx) * 3U;
            for (int x = 0; x < m_widthPx; ++x) {
                // Sampled at row 0 for every y, so a column has one horizon. It lies between 22
                // and 62 percent of the height.
                const float horizon =
                    static_cast<float>(m_heightPx) * (0.42F + 0.2F * m_shape.at(x, 0));
                Colour colour;
                if (static_cast<float>(y) < horizon) {
                    colour = mix(skyHigh, skyLow, static_cast<float>(y) / horizon);
                    // Negative noise means clear sky, through the clamp in mix; from about 0.45
                    // upwards the cloud is solid.
                    const float cover = m_clouds.at(x, y) * 2.2F;
                    colour = mix(colour, cloud, cover);
                } else {
                    colour = mix(grass, earth, 0.5F + 2.0F * m_soil.at(x, y));
                    // Runs from 0 at the horizon to nearly 1 at the bottom, so the texture's
                    // effect on the light grows from 0.8 to 2.4 times its value and near ground
                    // looks rougher.
                    const float depth = (static_cast<float>(y) - horizon) /
                                        (static_cast<float>(m_heightPx) - horizon + 1.0F);
                    const float light = 1.0F + (0.5F + depth) * 1.6F * m_texture.at(x, y);
                    colour = {colour.red * light, colour.green * light, colour.blue * light};
                }
                // Discs are not sorted: where two overlap, the later one in the list covers the
                // earlier.
                for (const Disc& disc : m_discs) {
                    const float dx = static_cast<float>(x) - disc.centreX;
                    const float dy = static_cast<float>(y) - disc.centreY;
                    // Measured in radii, so 1 is the rim. The shade falls from 1.1 at the centre
                    // to 0.5 there, before texture, and the cut at the rim gives a hard edge.
                    const float distance = std::sqrt(dx * dx + dy * dy) / disc.radius;
                    if (distance < 1.0F) {
                        const float shade =
                            1.1F - 0.6F * distance * distance + 0.5F * m_texture.at(x, y);
                        colour = {disc.colour.red * shade, disc.colour.green * shade,
                                  disc.colour.blue * shade};
                    }
                }
                const auto ux = static_cast<std::uint32_t>(x);
                const auto uy = static_cast<std::uint32_t>(y);
                // One grain value for all three channels changes brightness only; the small extra
                // terms on red and blue add a little colour noise.
                const float grain = grainLevels * hashedUnit(m_seed + 99U, ux, uy);
                line[x * 3 + 0] =
                    toByte(colour.red + grain + 2.0F * hashedUnit(m_seed + 1U, ux, uy));
                line[x * 3 + 1] = toByte(colour.green + grain);
                line[x * 3 + 2] =
                    toByte(colour.blue + grain + 2.0F * hashedUnit(m_seed + 2U, ux, uy));
            }
        }
    }

private:
    static unsigned char toByte(float value)
    {
        // Clamps before rounding, so the conversion stays in range: 255 becomes 255.5 and is cut
        // to 255.
        return static_cast<unsigned char>(std::clamp(value, 0.0F, 255.0F) + 0.5F);
    }

    int m_widthPx = 0;
    int m_heightPx = 0;
    Fractal m_shape;
    Fractal m_texture;
    Fractal m_clouds;
    Fractal m_soil;
    std::uint32_t m_seed = 0;
    std::vector<Disc> m_discs;
};

// Expects rows without padding, width x height x 3 bytes in all, which the pitch of 0 below tells
// the library.
QByteArray compressRgb(const std::vector<unsigned char>& rgb, int widthPx, int heightPx,
                       int quality, int subsampling)
{
    const std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
    if (!compressor) {
        return {};
    }
    // A null pointer makes the library allocate the output itself. That memory belongs to tjFree,
    // hence the copy into a QByteArray before it is released.
    unsigned char* jpeg = nullptr;
    unsigned long jpegBytes = 0;
    const int result = tjCompress2(compressor.get(), rgb.data(), widthPx, 0, heightPx, TJPF_RGB,
                                   &jpeg, &jpegBytes, subsampling, quality, 0);
    QByteArray bytes;
    if (result == 0) {
        bytes = QByteArray(reinterpret_cast<const char*>(jpeg), static_cast<qsizetype>(jpegBytes));
    }
    tjFree(jpeg);
    return bytes;
}

// A box-filtered reduction, as a camera's own thumbnail.
std::vector<unsigned char> reduced(const std::vector<unsigned char>& rgb, int widthPx, int heightPx,
                                   int toWidthPx, int toHeightPx)
{
    std::vector<unsigned char> small(static_cast<std::size_t>(toWidthPx) *
                                     static_cast<std::size_t>(toHeightPx) * 3U);
    for (int ty = 0; ty < toHeightPx; ++ty) {
        // Each box ends where the next begins, so no source pixel is skipped or counted twice:
        // 6000 to 160 pixels gives 0 to 37, then 37 to 75. The max keeps a box at least one pixel
        // wide, so the division by count below is never by zero.
        const int y0 = ty * heightPx / toHeightPx;
        const int y1 = std::max(y0 + 1, (ty + 1) * heightPx / toHeightPx);
        for (int tx = 0; tx < toWidthPx; ++tx) {
            const int x0 = tx * widthPx / toWidthPx;
            const int x1 = std::max(x0 + 1, (tx + 1) * widthPx / toWidthPx);
            for (int channel = 0; channel < 3; ++channel) {
                std::uint64_t sum = 0;
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        sum +=
                            rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(widthPx) +
                                 static_cast<std::size_t>(x)) *
                                    3U +
                                static_cast<std::size_t>(channel)];
                    }
                }
                const auto count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
                small[(static_cast<std::size_t>(ty) * static_cast<std::size_t>(toWidthPx) +
                       static_cast<std::size_t>(tx)) *
                          3U +
                      static_cast<std::size_t>(channel)] = static_cast<unsigned char>(sum / count);
            }
        }
    }
    return small;
}

// Works on an image held in memory; the bytes passed in are not changed. Errors thrown by Exiv2
// end in an empty result.
QByteArray withCameraExif(const QByteArray& jpeg, const QByteArray& thumbnail,
                          const CameraPictureOptions& options)
{
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), static_cast<long>(jpeg.size()));
        if (image.get() == nullptr) {
            return {};
        }
        image->readMetadata();
        Exiv2::ExifData exif;
        // A fixed fallback date instead of the current time keeps the output repeatable.
        const QDateTime takenAt = options.takenAt.isValid()
                                      ? options.takenAt
                                      : QDateTime(QDate(2024, 5, 14), QTime(10, 30, 0));
        const std::string stamp =
            takenAt.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
        exif["Exif.Image.Make"] = options.make.toStdString();
        exif["Exif.Image.Model"] = options.model.toStdString();
        // With 0 or less the tag is left out. The orientation is only declared: the pixels are
        // painted the same way for every value.
        if (options.orientation > 0) {
            exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(options.orientation);
        }
        exif["Exif.Image.XResolution"] = Exiv2::Rational(72, 1);
        exif["Exif.Image.YResolution"] = Exiv2::Rational(72, 1);
        // The casts matter: Exiv2 chooses the type of the stored field from the C++ type assigned.
        exif["Exif.Image.ResolutionUnit"] = static_cast<std::uint16_t>(2);
        exif["Exif.Image.DateTime"] = stamp;
        exif["Exif.Photo.DateTimeOriginal"] = stamp;
        exif["Exif.Photo.DateTimeDigitized"] = stamp;
        exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 125);
        // 56/10 is an aperture of f/5.6.
        exif["Exif.Photo.FNumber"] = Exiv2::Rational(56, 10);
        exif["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(200);
        exif["Exif.Photo.FocalLength"] = Exiv2::Rational(50, 1);
        exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(options.widthPx);
        exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(options.heightPx);
        exif["Exif.Photo.ColorSpace"] = static_cast<std::uint16_t>(1);
        // Writes the thumbnail into the same exif object, so it must come before setExifData hands
        // that over.
        Exiv2::ExifThumb thumb(exif);
        thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                               static_cast<long>(thumbnail.size()));
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // Goes back to the start so that the whole finished file is read, not what follows the
        // last position. The result copies the bytes because the buffer frees them on return.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
        return QByteArray(reinterpret_cast<const char*>(written.pData_),
                          static_cast<qsizetype>(written.size_));
    } catch (const Exiv2::Error&) {
        return {};
    }
}

// A printed page lying on a desk, photographed from above: the sheet a little turned and lit
// unevenly, the name in large bold letters above a smaller date, softened by the lens and
// grained by the sensor. The name's size changes from one page to the next (a tenth, a
// fourteenth or a twentieth of the picture's height).
std::vector<unsigned char> paintNamePage(const CameraPictureOptions& options)
{
    // Works in two passes: QPainter draws a sharp page on this thread, then several threads blur,
    // shade and grain it into the returned buffer.
    const int widthPx = options.widthPx;
    const int heightPx = options.heightPx;
    QImage page(widthPx, heightPx, QImage::Format_RGB888);
    page.fill(QColor(74, 58, 44));
    {
        // The block ends the painter before other threads read the page's rows.
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Moves the origin to the centre, so the sheet turns about its middle and its coordinates
        // run from negative to positive.
        painter.translate(widthPx / 2.0, heightPx / 2.0);
        // Between -0.4 and 2 degrees.
        painter.rotate(0.8 + 1.2 * hashedUnit(options.seed, 1U, 1U));
        const QRectF sheet(-widthPx * 0.46, -heightPx * 0.47, widthPx * 0.92, heightPx * 0.94);
        painter.fillRect(sheet, QColor(236, 234, 228));
        const int divisors[] = {10, 14, 20};
        QFont name(QStringLiteral("DejaVu Sans"));
        name.setBold(true);
        name.setPixelSize(heightPx / divisors[options.seed % 3U]);
        if (options.nameCapFraction > 0) {
            const qreal capHeightPx = qreal(heightPx) / options.nameCapFraction;
            // Scales the font by wanted over present capital height. At a height of 4000 and a
            // fraction of 100 the capitals should be 40 pixels; a 400-pixel font with capitals of
            // 292 is then set to 55.
            name.setPixelSize(std::max(
                1, qRound(name.pixelSize() * capHeightPx / QFontMetricsF(name).capHeight())));
        }
        painter.setFont(name);
        painter.setPen(QColor(24, 24, 28));
        // The name sits at the bottom of the upper 55 percent of the sheet and the date starts at
        // 62 percent, so the gap between them does not depend on the name's size.
        painter.drawText(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.55),
                         Qt::AlignHCenter | Qt::AlignBottom, options.pageName);
        QFont line(QStringLiteral("DejaVu Sans"));
        line.setPixelSize(heightPx / 40);
        painter.setFont(line);
        painter.drawText(QRectF(sheet.left(), sheet.top() + sheet.height() * 0.62, sheet.width(),
                                sheet.height() * 0.2),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("14/05/2024 10:30"));
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(widthPx) *
                                   static_cast<std::size_t>(heightPx) * 3U);
    const auto rowBytes = static_cast<std::size_t>(widthPx) * 3U;
    // The library may answer 0 when it cannot tell the number of cores.
    const int threadCount = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    std::vector<std::thread> painters;
    for (int band = 0; band < threadCount; ++band) {
        // Bands share their borders, so every row is painted once: 10 rows on 4 threads give 0-2,
        // 2-5, 5-7 and 7-10, the end not included.
        const int firstRow = heightPx * band / threadCount;
        const int endRow = heightPx * (band + 1) / threadCount;
        // The row limits are copied because they end with this turn of the loop; the rest is used
        // by reference and lives until the threads are joined.
        painters.emplace_back([&, firstRow, endRow] {
            const float centreX = static_cast<float>(widthPx) / 2.0F;
            const float centreY = static_cast<float>(heightPx) / 2.0F;
            for (int y = firstRow; y < endRow; ++y) {
                // At the picture's edges the nearest row or column stands in for the missing
                // neighbour.
                const uchar* above = page.constScanLine(std::max(0, y - 1));
                const uchar* here = page.constScanLine(y);
                const uchar* below = page.constScanLine(std::min(heightPx - 1, y + 1));
                unsigned char* out = rgb.data() + static_cast<std::size_t>(y) * rowBytes;
                for (int x = 0; x < widthPx; ++x) {
                    const int left = std::max(0, x - 1) * 3;
                    const int right = std::min(widthPx - 1, x + 1) * 3;
                    const float dx = (static_cast<float>(x) - centreX) / centreX;
                    const float dy = (static_cast<float>(y) - centreY) / centreY;
                    // Full light at the centre, falling to 0.76 in the corners.
                    const float light = 1.0F - 0.12F * (dx * dx + dy * dy);
                    const auto ux = static_cast<std::uint32_t>(x);
                    const auto uy = static_cast<std::uint32_t>(y);
                    const float grain = 5.0F * hashedUnit(options.seed + 99U, ux, uy);
                    for (int channel = 0; channel < 3; ++channel) {
                        const int at = x * 3 + channel;
                        // The weights 4, 2 and 1 add up to 16, so even areas keep their value and
                        // only edges soften.
                        const float soft = (4.0F * here[at] +
                                            2.0F * (here[left + channel] + here[right + channel] +
                                                    above[at] + below[at]) +
                                            above[left + channel] + above[right + channel] +
                                            below[left + channel] + below[right + channel]) /
                                           16.0F;
                        out[at] = static_cast<unsigned char>(
                            std::clamp(soft * light + grain, 0.0F, 255.0F) + 0.5F);
                    }
                }
            }
        });
    }
    // All threads must have finished before the buffer is returned and their references end.
    for (std::thread& painter : painters) {
        painter.join();
    }
    return rgb;
}

} // namespace

// A page name selects the printed page; without one the landscape is painted. Sides under 16
// pixels are refused with an empty result.
QByteArray makeCameraPicture(const CameraPictureOptions& options)
{
    if (options.widthPx < 16 || options.heightPx < 16) {
        return {};
    }
    std::vector<unsigned char> rgb;
    if (!options.pageName.isEmpty()) {
        rgb = paintNamePage(options);
    } else {
        const Scene scene(options.seed, options.widthPx, options.heightPx);
        // Sized before the threads start, so the buffer does not move while they write into it.
        rgb.resize(static_cast<std::size_t>(options.widthPx) *
                   static_cast<std::size_t>(options.heightPx) * 3U);
        const int threadCount = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
        std::vector<std::thread> painters;
        for (int band = 0; band < threadCount; ++band) {
            const int firstRow = options.heightPx * band / threadCount;
            const int endRow = options.heightPx * (band + 1) / threadCount;
            // The scene is shared and only read; each thread writes its own rows.
            painters.emplace_back([&scene, &rgb, firstRow, endRow] {
                scene.paintRows(rgb.data(), firstRow, endRow);
            });
        }
        for (std::thread& painter : painters) {
            painter.join();
        }
    }
    const QByteArray main =
        compressRgb(rgb, options.widthPx, options.heightPx, options.quality, TJSAMP_422);
    // The thumbnail is never wider than the picture and keeps its proportions: 160 pixels for 6000
    // x 4000 gives a height of 106. The max covers very wide pictures, where the division gives 0.
    const int thumbWidthPx = std::min(options.thumbnailWidthPx, options.widthPx);
    const int thumbHeightPx = std::max(1, thumbWidthPx * options.heightPx / options.widthPx);
    const QByteArray thumbnail =
        compressRgb(reduced(rgb, options.widthPx, options.heightPx, thumbWidthPx, thumbHeightPx),
                    thumbWidthPx, thumbHeightPx, 85, TJSAMP_420);
    if (main.isEmpty() || thumbnail.isEmpty()) {
        return {};
    }
    return withCameraExif(main, thumbnail, options);
}

} // namespace orvanta
