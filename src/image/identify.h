// Known-image identification: the image CRC, the RAM-variant test and the known-image
// lists refine the scheme that the size gave (a scheme given with -b is the caller's to keep).
#pragma once

#include "image/imageInfo.h"

struct Identification {
    int scheme;                     // the refined scheme index
    const char* title = nullptr;    // the title of a known image
    bool forcesBlankPages = false;  // an MB image: blank pages are sent from now on
};

Identification identifyImage(ImageBytes image, int scheme);
