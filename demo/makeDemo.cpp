// Writes demo.bin: a 2048-byte console program of this project's own that shows twelve
// colour bars. The listing beside each byte is its source, assembled at $F800.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const std::vector<uint8_t> program = {
    // Start:   clear the stack pointer, RAM and the TIA registers
    0x78,              // F800  sei
    0xD8,              // F801  cld
    0xA2, 0x00,        // F802  ldx #0
    0x8A,              // F804  txa
    0xA8,              // F805  tay
    0xCA,              // F806  Clear: dex
    0x9A,              // F807  txs
    0x48,              // F808  pha
    0xD0, 0xFB,        // F809  bne Clear
    // Frame:   three lines of vertical sync, with the beam off
    0xA9, 0x02,        // F80B  Frame: lda #2
    0x85, 0x01,        // F80D  sta VBLANK
    0x85, 0x02,        // F80F  sta WSYNC
    0x85, 0x00,        // F811  sta VSYNC
    0x85, 0x02,        // F813  sta WSYNC
    0x85, 0x02,        // F815  sta WSYNC
    0x85, 0x02,        // F817  sta WSYNC
    0xA9, 0x00,        // F819  lda #0
    0x85, 0x00,        // F81B  sta VSYNC
    //          37 lines of vertical blank
    0xA2, 0x25,        // F81D  ldx #37
    0x85, 0x02,        // F81F  VBlank: sta WSYNC
    0xCA,              // F821  dex
    0xD0, 0xFB,        // F822  bne VBlank
    0xA9, 0x00,        // F824  lda #0
    0x85, 0x01,        // F826  sta VBLANK
    //          192 visible lines: the hue is the line counter's high nibble, a bar every 16 lines
    0xA2, 0xC0,        // F828  ldx #192
    0x8A,              // F82A  Line: txa
    0x29, 0xF0,        // F82B  and #$F0
    0x09, 0x0A,        // F82D  ora #$0A         ; middle brightness
    0x85, 0x02,        // F82F  sta WSYNC
    0x85, 0x09,        // F831  sta COLUBK
    0xCA,              // F833  dex
    0xD0, 0xF4,        // F834  bne Line
    //          30 lines of overscan, then the next frame
    0xA9, 0x02,        // F836  lda #2
    0x85, 0x01,        // F838  sta VBLANK
    0xA2, 0x1E,        // F83A  ldx #30
    0x85, 0x02,        // F83C  Overscan: sta WSYNC
    0xCA,              // F83E  dex
    0xD0, 0xFB,        // F83F  bne Overscan
    0x4C, 0x0B, 0xF8,  // F841  jmp Frame
};

constexpr size_t imageSize = 2048;
constexpr uint8_t unused = 0xFF;     // pages of nothing but this are blank and left out of a load
constexpr size_t resetVector = 0x7FC;  // $FFFC: where the device and the processor find the start
constexpr uint16_t start = 0xF800;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeDemo demo.bin\n");
        return 1;
    }
    std::vector<uint8_t> image(imageSize, unused);
    std::copy(program.begin(), program.end(), image.begin());
    image[resetVector] = start & 0xFF;
    image[resetVector + 1] = start >> 8;
    image[resetVector + 2] = start & 0xFF;  // $FFFE: the break vector, also Start
    image[resetVector + 3] = start >> 8;
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(image.data(), 1, image.size(), file) != image.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "makeDemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
