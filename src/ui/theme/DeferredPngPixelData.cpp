/*
 * Reads a PNG's size and alpha from its chunks without decoding it, then builds an image whose
 * pixel data decodes the bytes only on first access. Reading and drawing go through pixels(),
 * which decodes once and caches the result in decoded.
 */
#include "ui/theme/DeferredPngPixelData.h"

namespace
{
struct PngHeader
{
    int width = 0, height = 0;
    bool alpha = false;
};

uint32_t bigEndian32 (const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

/** Size and alpha as the PNG reader will decode them: an alpha channel when the colour type has one or a
    transparency chunk comes before the image data. False when the chunks up to the image data do not
    read as a PNG's. */
bool readHeader (const uint8_t* data, size_t size, PngHeader& header)
{
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte check value, which makes
    // 12 bytes of overhead; the header chunk's body is 13 bytes.
    constexpr size_t signatureSize = sizeof (signature), chunkOverhead = 12, headerSize = 13;
    constexpr int colourTypeHasAlpha = 4;
    constexpr uint32_t largestSide = 1u << 16;

    if (size < signatureSize || std::memcmp (data, signature, signatureSize) != 0)
        return false;

    bool sawHeader = false;
    for (size_t at = signatureSize; size - at >= chunkOverhead;)
    {
        const auto length = (size_t) bigEndian32 (data + at);
        const auto* type = data + at + 4;
        const auto* body = type + 4;
        // Rejects a chunk whose body and overhead would run past the end, so no read leaves the
        // buffer.
        if (length > size - at - chunkOverhead)
            return false;

        if (!sawHeader)
        {
            if (std::memcmp (type, "IHDR", 4) != 0 || length < headerSize)
                return false;
            const auto width = bigEndian32 (body), height = bigEndian32 (body + 4);
            if (width == 0 || height == 0 || width > largestSide || height > largestSide)
                return false;
            header.width = (int) width;
            header.height = (int) height;
            // The colour type is the header body's tenth byte; its alpha bit is set in the types
            // that carry an alpha channel.
            header.alpha = (body[9] & colourTypeHasAlpha) != 0;
            sawHeader = true;
        }
        else if (std::memcmp (type, "tRNS", 4) == 0)
            header.alpha = true;
        else if (std::memcmp (type, "IDAT", 4) == 0)
            return true;

        // Example: a 13-byte header chunk at offset 8 moves the walk to 8 + 13 + 12 = 33.
        at += length + chunkOverhead;
    }
    return false;
}
} // namespace

juce::Image DeferredPngPixelData::load (const void* png, size_t size)
{
    PngHeader header;
    if (!readHeader (static_cast<const uint8_t*> (png), size, header))
        return juce::ImageFileFormat::loadFrom (png, size);
    return juce::Image (new DeferredPngPixelData (header.alpha ? juce::Image::ARGB : juce::Image::RGB,
                                                  header.width, header.height, png, size));
}

DeferredPngPixelData::DeferredPngPixelData (juce::Image::PixelFormat format, int imageWidth, int imageHeight,
                                            const void* pngData, size_t size)
    : juce::ImagePixelData (format, imageWidth, imageHeight), png (pngData), pngSize (size)
{
}

juce::ImagePixelData& DeferredPngPixelData::pixels()
{
    if (!decoded.isValid())
    {
        decoded = juce::ImageFileFormat::loadFrom (png, pngSize);
        // Whatever the bytes held, the image keeps the size and format it has shown since it was made.
        if (!decoded.isValid() || decoded.getWidth() != width || decoded.getHeight() != height)
            decoded = juce::Image (pixelFormat, width, height, true, juce::SoftwareImageType());
        else if (decoded.getFormat() != pixelFormat)
            decoded = decoded.convertedToFormat (pixelFormat);
    }
    return *decoded.getPixelData();
}

std::unique_ptr<juce::LowLevelGraphicsContext> DeferredPngPixelData::createLowLevelContext()
{
    auto context = pixels().createLowLevelContext();
    // Drawing writes into the pixels, so listeners of this data are told that it changed.
    sendDataChangeMessage();
    return context;
}

void DeferredPngPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                                 juce::Image::BitmapData::ReadWriteMode mode)
{
    pixels().initialiseBitmapData (bitmap, x, y, mode);
    // Only writable access counts as a change; read-only access decodes the pixels but sends
    // nothing.
    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

juce::ImagePixelData::Ptr DeferredPngPixelData::clone()
{
    // Once decoded, the clone is a copy of the decoded pixel data; before that, it is another
    // deferred object over the same bytes, which decodes separately.
    if (isDecoded())
        return decoded.getPixelData()->clone();
    return new DeferredPngPixelData (pixelFormat, width, height, png, pngSize);
}

std::unique_ptr<juce::ImageType> DeferredPngPixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}
