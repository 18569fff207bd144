// What a chosen file is, by its first bytes: a sound format with the sample rate its header
// names, or a kind of file that holds no sound, in words.

const text4 = (bytes, at) => String.fromCharCode(...bytes.subarray(at, at + 4));
const startsWith = (bytes, values) => values.every((value, i) => bytes[i] === value);

function findText(bytes, text, from = 0, limit = bytes.length) {
  const codes = [...text].map((c) => c.charCodeAt(0));
  const end = Math.min(limit, bytes.length) - codes.length;
  for (let at = from; at <= end; ++at) if (codes.every((code, i) => bytes[at + i] === code)) return at;
  return -1;
}

// An MPEG audio frame header's rate: by version bits and rate index.
function mp3Rate(bytes) {
  let at = 0;
  if (text4(bytes, 0).startsWith("ID3") && bytes.length > 10) {
    at = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
  }
  for (const end = Math.min(bytes.length - 4, at + 65536); at < end; ++at) {
    if (bytes[at] !== 0xFF || (bytes[at + 1] & 0xE0) !== 0xE0) continue;
    const version = (bytes[at + 1] >> 3) & 3;
    const index = (bytes[at + 2] >> 2) & 3;
    if (version === 1 || index === 3 || ((bytes[at + 1] >> 1) & 3) === 0) continue;
    return [44100, 48000, 32000][index] / (version === 3 ? 1 : version === 2 ? 2 : 4);
  }
  return null;
}

// The sampling frequency element of a Matroska or WebM track, as an 8- or 4-byte float.
function matroskaRate(bytes) {
  const fields = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = 0; at + 10 < Math.min(bytes.length, 1 << 16); ++at) {
    if (bytes[at] !== 0xB5) continue;
    const rate = bytes[at + 1] === 0x88 ? fields.getFloat64(at + 2) : bytes[at + 1] === 0x84 ? fields.getFloat32(at + 2) : 0;
    if (rate >= 1000 && rate <= 384000 && Number.isInteger(rate)) return rate;
  }
  return null;
}

// {audio: true, format, rate (null when the header names none)} or {audio: false, kind
// (null when the page cannot tell)}.
function sniffFile(bytes) {
  const fields = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (text4(bytes, 0) === "RIFF" && text4(bytes, 8) === "WAVE") return { audio: true, format: "WAV", rate: null };
  if (text4(bytes, 0) === "fLaC" && bytes.length > 21) {
    return { audio: true, format: "FLAC", rate: (bytes[18] << 12) | (bytes[19] << 4) | (bytes[20] >> 4) };
  }
  if (text4(bytes, 0) === "OggS") {
    const vorbis = findText(bytes, "\x01vorbis", 0, 4096);
    if (vorbis >= 0 && vorbis + 16 <= bytes.length) return { audio: true, format: "Ogg Vorbis", rate: fields.getUint32(vorbis + 12, true) };
    if (findText(bytes, "OpusHead", 0, 4096) >= 0) return { audio: true, format: "Ogg Opus", rate: 48000 };
    return { audio: true, format: "Ogg", rate: null };
  }
  if (text4(bytes, 4) === "ftyp") {
    const entry = findText(bytes, "mp4a", 0, bytes.length);
    const rate = entry >= 0 && entry + 30 <= bytes.length ? fields.getUint16(entry + 28) : 0;
    return { audio: true, format: "MP4 audio", rate: rate || null };
  }
  if (startsWith(bytes, [0x1A, 0x45, 0xDF, 0xA3])) {
    return { audio: true, format: "WebM", rate: findText(bytes, "OpusHead", 0, 1 << 16) >= 0 ? 48000 : matroskaRate(bytes) };
  }
  const rate = mp3Rate(bytes);
  if (rate && (text4(bytes, 0).startsWith("ID3") || (bytes[0] === 0xFF && (bytes[1] & 0xE0) === 0xE0))) {
    return { audio: true, format: "MP3", rate };
  }
  return { audio: false, kind: kindOf(bytes) };
}

const fileKinds = [
  [[0x89, 0x50, 0x4E, 0x47], "a PNG picture"],
  [[0xFF, 0xD8, 0xFF], "a JPEG photo"],
  [[0x47, 0x49, 0x46, 0x38], "a GIF picture"],
  [[0x25, 0x50, 0x44, 0x46], "a PDF document"],
  [[0x50, 0x4B, 0x03, 0x04], "a zip archive"],
  [[0x7F, 0x45, 0x4C, 0x46], "a program"],
];

// What the file is, in words, or null when the page cannot tell.
function kindOf(bytes) {
  const known = fileKinds.find(([magic]) => startsWith(bytes, magic));
  if (known) return known[1];
  const head = bytes.subarray(0, 512);
  if (head.length && head.every((byte) => byte === 9 || byte === 10 || byte === 13 || (byte >= 32 && byte !== 127))) return "a text file";
  return null;
}
