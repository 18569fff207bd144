// What an image's size and the scheme table decide: whether the device takes the image,
// its scheme, control byte and start address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/imageInfo.h"
#include "image/imageChoices.h"

// Whether the Supercharger takes an image of this size.
bool superchargerTakes(int32_t size);
// Whether the Cuttle Cart takes an image of this size: a load image, or the size of a scheme.
bool cuttleCartTakes(int32_t size);
// What to do about an image the Supercharger does not take: its name, its size and the
// sizes it takes.
std::string superchargerRefusalHint(const std::string& name, int32_t size);
// Whether an image of this size is already laid out as a Supercharger load.
bool isNativeLoadImage(int32_t size);
// The default scheme of an image size, if any scheme has that size.
std::optional<int> defaultSchemeOf(int32_t size);
// The Supercharger puts a 2K image into its bank 2 and a 4K image into banks 1 and 2.
int bankOffsetFor(int32_t size, char cartType);
// The control byte and the start address of the header record, once the scheme is final.
uint8_t controlByteFor(const ImageInfo& info, ImageBytes image, const ImageChoices& choices);
uint16_t startAddressFor(const ImageInfo& info, ImageBytes image, const ImageChoices& choices);
