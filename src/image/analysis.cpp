#include "image/analysis.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "image/identify.h"
#include "image/pageMap.h"
#include "image/schemeTable.h"
#include "image/schemes.h"

namespace {

// A native load image: 24 pages, or the header values and page list of its load header page.
std::optional<AnalysisError> takeNativeLayout(ImageInfo& info, ImageBytes image, const std::string& name) {
    info.totalPages = loadImagePages;
    if (info.size < loadImageSize) return std::nullopt;  // a 6144-byte image carries no load header page
    const uint8_t* header = pageAt(image, loadHeaderPage);
    if (header[headerPageCount] > loadImagePages) {
        return AnalysisError{Stream::out, formatted("ERROR: the load header page of %s names %d pages, more than the "
                                                    "%d it can place\n", name.c_str(), int{header[headerPageCount]},
                                                    loadImagePages), ""};
    }
    info.hasHeaderPage = true;
    info.startAddress = static_cast<uint16_t>(header[headerPageStartHigh] << 8 | header[headerPageStartLow]);
    info.control = header[headerPageControl];
    info.totalPages = header[headerPageCount];
    info.multiLoad = header[headerPageMultiLoad];
    std::copy_n(header + headerPageList, loadImagePages, info.pageList.begin());
    return std::nullopt;
}

// The names of the schemes of one size, for a hint: "2K or CV".
std::string schemesOfSize(int32_t size) {
    std::vector<std::string_view> names;
    for (const Scheme& scheme : schemeTable) {
        if (scheme.fileSize == size) names.push_back(scheme.name);
    }
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    }
    return list;
}

// A table image: the size's default scheme or the -b choice.
std::optional<AnalysisError> takeScheme(ImageInfo& info, std::optional<int32_t> bankSwitch, const std::string& file) {
    std::optional<int> scheme = defaultSchemeOf(info.size);
    std::string size = file + " is " + std::to_string(info.size) + " bytes";
    if (!scheme) {
        return AnalysisError{Stream::err, "ERROR!  Source .bin file must be 2048, 4096, 6144, 8192, 8448, 12288, "
                                          "16384, 32768, or 65536 bytes\n", size + ", none of these sizes"};
    }
    if (bankSwitch) {
        if (schemeTable[*bankSwitch].fileSize != info.size) {
            std::string name(schemeTable[*bankSwitch].name);
            return AnalysisError{Stream::err, formatted("Bankswitch scheme %s is not legal for a %dK ROM\n",
                                                        name.c_str(), info.size / 1024),
                                 size + "; -b takes " + schemesOfSize(info.size) + " for it"};
        }
        scheme = *bankSwitch;
    }
    info.scheme = *scheme;
    info.totalPages = schemeTable[info.scheme].fileSize / 256;
    return std::nullopt;
}

}  // namespace

Analysis analyzeImage(ImageBytes image, const std::string& name, const ImageChoices& choices, bool blankPagesForced) {
    Analysis result;
    ImageInfo& info = result.info;
    info.size = image.size;
    info.bankOffset = bankOffsetFor(image.size, choices.cartType);
    result.error = isNativeLoadImage(info.size) ? takeNativeLayout(info, image, name)
                                                : takeScheme(info, choices.bankSwitch, name);
    if (result.error) return result;

    for (int page = 0; page < info.totalPages; ++page) {
        info.blank[page] = isBlankPage(pageAt(image, page));
        if (!info.blank[page]) ++info.nonBlankPages;
    }
    // The device counts the pages down from the header's page count, where 0 stands for
    // 256: an image all of blank pages would send none and leave it waiting for 256. Its
    // first page is sent, so that the load is one the device can take.
    if (info.scheme >= 0 && info.nonBlankPages == 0 && info.totalPages > 0) {
        info.blank[0] = false;
        info.nonBlankPages = 1;
    }
    // A control byte given with -c turns identification off, and with it the MB forcing.
    // A scheme given with -b stands: identification then only names a known image.
    if (choices.controlByte == 0) {
        Identification known = identifyImage(image, info.scheme);
        if (!choices.bankSwitch) info.scheme = known.scheme;
        info.title = known.title;
        info.forcesBlankPages = known.forcesBlankPages;
    }
    info.blankPagesSent = blankPagesForced || info.forcesBlankPages;
    info.sentPages = info.blankPagesSent ? info.totalPages : info.nonBlankPages;
    info.control = controlByteFor(info, image, choices);
    info.startAddress = startAddressFor(info, image, choices);
    if (choices.multiLoadSet) info.multiLoad = static_cast<uint8_t>(choices.multiLoadByte);
    return result;
}
