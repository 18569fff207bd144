// What a recording's decoding is asked for, set once before its first sample.
#pragma once

// Which channel of the recording carries the load.
enum class Channel { automatic, left, right, mix };

struct DecodeConfig {
    // automatic tries left, right and the mix of all channels side by side.
    Channel channel = Channel::automatic;
    bool keepData = false;  // the loads keep their bytes, for images and comparing
};
