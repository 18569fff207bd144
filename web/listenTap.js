// Listen's tap, in the audio rendering thread: hands the page the input's samples in blocks
// of 16384 frames, the blocks the script processor of a file page hands over. Blocks wait
// in the port while the page is busy, so that none is lost.
const tapFrames = 16384;

class ListenTap extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Float32Array(tapFrames);
    this.filled = 0;
  }

  process(inputs) {
    const samples = inputs[0][0];
    for (let at = 0; samples && at < samples.length;) {
      const count = Math.min(samples.length - at, tapFrames - this.filled);
      this.block.set(samples.subarray(at, at + count), this.filled);
      this.filled += count;
      at += count;
      if (this.filled === tapFrames) {
        this.port.postMessage(this.block, [this.block.buffer]);
        this.block = new Float32Array(tapFrames);
        this.filled = 0;
      }
    }
    return true;
  }
}

registerProcessor("listen-tap", ListenTap);
