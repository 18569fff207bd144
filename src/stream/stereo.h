// What the right channel of a two-channel output carries; the left one carries the signal.
#pragma once

enum class Stereo {
    off,       // one channel
    silent,    // --stereo, --stereo=left: the mid level
    both,      // --stereo=both: the signal itself
    opposite,  // --stereo=opposite: the signal inverted, for balanced inputs
};
