#pragma once

#include <juce_graphics/juce_graphics.h>

/** The pixels of an embedded PNG, decoded the first time anything reads or draws into them. Until then
    the image has its size and alpha but holds no pixels, so a skin that is kept but seldom drawn costs
    its few kilobytes of PNG instead of its decoded size. Message thread, as every skin. */
class DeferredPngPixelData : public juce::ImagePixelData
{
public:
    /** An image over the PNG bytes, which must outlive it (embedded data does). Bytes whose header
        cannot be read are decoded at once, which gives the null image for bytes that are no PNG. */
    static juce::Image load (const void* png, size_t size);

    /** Whether the pixels have been decoded yet. */
    bool isDecoded() const noexcept { return decoded.isValid(); }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode) override;
    Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;

private:
    DeferredPngPixelData (juce::Image::PixelFormat, int imageWidth, int imageHeight, const void* png,
                          size_t size);

    juce::ImagePixelData& pixels();

    const void* png;
    size_t pngSize;
    juce::Image decoded;
};
