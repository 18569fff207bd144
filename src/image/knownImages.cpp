/*
 * Pairs image CRCs with titles in one constant array per scheme, and gathers the arrays in a
 * directory keyed by image size. identifyImage walks the directory, skips rows of another size and
 * compares the CRC with every entry of the rest, so an 8192-byte image is looked up in three
 * lists. The titles are string literals, so a pointer to one stays valid for the whole run.
 */
#include "image/knownImages.h"

#include <iterator>

namespace {

constexpr KnownImage commaVidImages[] = {
    {0x34AE2945, "Magicard (CommaVid)"},
    {0x266BD1B6, "Video Life (CommaVid)"},
};

// A match also moves the start address: page 31 puts it at offsets 8188 and 8189, where F8 would
// read page 15, offsets 4092 and 4093.
constexpr KnownImage e0Images[] = {
    {0x2843D776, "Frogger II - Threedeep!"},
    {0x690ADA72, "Gyruss [b]"},
    {0x525EE7E9, "Gyruss"},
    {0x95DA4070, "James Bond 007 [b]"},
    {0x3216C1BB, "James Bond 007"},
    {0xAE4114D8, "Montezuma's Revenge"},
    {0x00E44527, "Mr. Do!'s Castle"},
    {0xF723B8A6, "Popeye"},
    {0xE44C244E, "Q-bert's Qubes [a]"},
    {0xB8F2DCA6, "Q-bert's Qubes"},
    {0xE77F6742, "Star Wars - Death Star Battle (Parker Bros)"},
    {0xCE09FCD4, "Star Wars - The Arcade Game (Parker Bros)"},
    {0xDD85F0E7, "Super Cobra [b]"},
    {0x8D372730, "Super Cobra"},
    {0xD9088807, "Tooth Protectors (DSD-Camelot)"},
    {0x7EED7362, "Tutankham"},
    {0xC87FC312, "Popeye_(eks)"},
    {0xEF3EC01E, "Super Cobra_(eks)"},
    {0x84A101D4, "Star Wars - Death Star Battle_(eks)"},
    {0x2FC06CB0, "Tutankham_(eks)"},
    {0xAB50BF11, "Star Wars - The Arcade Game (proto)"},
    {0x549A1B6B, "Star Wars - The Arcade Game (PAL)"},
    {0x36910E4D, "Frogger II - Threedeep! (PAL)"},
    {0xB8BB2361, "Gyruss (PAL)"},
};

constexpr KnownImage threeFImages[] = {
    {0x584F6777, "Espial [b]"},
    {0x8D70FA42, "Espial"},
    {0x8BEB03D4, "Miner 2049er [b1]"},
    {0x33F2856F, "Miner 2049er [b2]"},
    {0xF859122E, "Miner 2049er Vol. 2 [b1]"},
    {0x281A1CA1, "Miner 2049er Vol. 2 [b2]"},
    {0x350C63BA, "Miner 2049er Vol. 2"},
    {0x728B941C, "Miner 2049er"},
    {0x13BF2DA3, "Polaris [b]"},
    {0x7CE5312E, "Polaris"},
    {0x40706361, "River Patrol (Tigervision)"},
    {0x2C34898F, "Springer"},
};

constexpr KnownImage feImages[] = {
    {0x7D23E780, "Decathlon"},
    {0xA51C0236, "Robot Tank"},
    {0xD8ECF576, "Decathlon (PAL)"},
    {0x0E8757B0, "Robot Tank (PAL)"},
    {0x94E8DF6B, "Space Shuttle (PAL)"},
};

// The test of each bank's first 256 bytes may already have turned a 16384-byte image into F6; a
// match here sets F6SC again.
constexpr KnownImage f6scImages[] = {
    {0xA972C32B, "Dig Dug.bin"},
    {0x66CDB94B, "Off the Wall [o]"},
    {0xBD75D92B, "Off the Wall"},
};

constexpr KnownImage e7Images[] = {
    {0x8EED6B02, "Bump n Jump [b].bin"},
    {0xD523E776, "Bump n Jump.bin"},
    {0x24C35820, "Burgertime.bin"},
    {0x5C161FE4, "Masters of the Universe - The Power of He-Man"},
};

}  // namespace

// The counts follow the arrays, so a new entry needs no other edit. A new list needs a row here
// and a larger bound both here and in the header.
const KnownImageList knownImageLists[6] = {
    // size  scheme      entries
    {2048,  schemeCV,   commaVidImages, static_cast<int>(std::size(commaVidImages))},
    {8192,  schemeE0,   e0Images,       static_cast<int>(std::size(e0Images))},
    {8192,  scheme3F,   threeFImages,   static_cast<int>(std::size(threeFImages))},
    {8192,  schemeFE,   feImages,       static_cast<int>(std::size(feImages))},
    {16384, schemeF6SC, f6scImages,     static_cast<int>(std::size(f6scImages))},
    {16384, schemeE7,   e7Images,       static_cast<int>(std::size(e7Images))},
};
