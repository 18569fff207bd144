// Everything the load of one image needs, worked out from its bytes and the options in
// one call that prints and writes nothing.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "image/imageInfo.h"
#include "image/imageChoices.h"

// Why an image cannot be sent, and on which stream the run says so.
struct AnalysisError {
    Stream stream;
    std::string message;
    std::string hint;  // what to do about it, for the line after the message ("" none)
};

struct Analysis {
    ImageInfo info;
    std::optional<AnalysisError> error;  // set: info is not usable
};

// Analyses an image that the device takes (the Supercharger size gate is the run's).
// `blankPagesForced` tells whether blank pages are sent by the time this image comes.
Analysis analyzeImage(ImageBytes image, const std::string& name, const ImageChoices& choices, bool blankPagesForced);
