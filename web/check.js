// "Check a recording": the page reads a WAV itself and any other sound file through the
// browser's decoder, at the file's own sample rate wherever its header names one, and the
// verifier reads the samples as the device would. The verdict comes first in plain words,
// from the verifier's JSON report; its text report is folded below.

const checkPage = {
  pick: element("recording"),
  section: element("check"),
  verdict: element("checkVerdict"),
  status: element("checkStatus"),
  advice: element("checkAdvice"),
  details: element("checkDetails"),
  report: element("checkReport"),
};

// A WAV's format and data chunks.
function wavChunks(bytes) {
  const fields = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let format = null;
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = fields.getUint32(at + 4, true);
    if (text4(bytes, at) === "fmt " && at + 24 <= bytes.length) {
      let code = fields.getUint16(at + 8, true);
      if (code === 0xFFFE && size >= 40) code = fields.getUint16(at + 32, true);  // the extensible form's sub-format
      format = { code, channels: fields.getUint16(at + 10, true), rate: fields.getUint32(at + 12, true),
        bits: fields.getUint16(at + 22, true) };
    } else if (text4(bytes, at) === "data" && format) {
      return { format, dataAt: at + 8, dataSize: Math.min(size, bytes.length - at - 8) };
    }
    at += 8 + size + (size & 1);  // a chunk of odd length is followed by a pad byte
  }
  return null;
}

// The verifier's encodings of a WAV's samples, by format code and bits: PCM of 8 to 32 bits
// and 32-bit float. The samples go to it as they are in the file.
const wavEncodings = { "1/8": 1, "1/16": 2, "1/24": 3, "1/32": 4, "3/32": 0 };

const wavAdvice = "Save it again as a 16-bit WAV, or as FLAC, and check again.";

function readWav(bytes) {
  const chunks = wavChunks(bytes);
  if (!chunks) throw checkError("it is a WAV file without the format and data parts a WAV needs", wavAdvice);
  const { format, dataAt, dataSize } = chunks;
  const encoding = wavEncodings[`${format.code}/${format.bits}`];
  if (encoding === undefined) {
    throw checkError(`it is a WAV file of a kind the page does not read (format ${format.code}, ${format.bits} bits)`,
      wavAdvice);
  }
  const frames = Math.floor(dataSize / (format.bits / 8 * format.channels));
  return { samples: bytes.subarray(dataAt, dataAt + dataSize), encoding, frames, channels: format.channels,
    sampleRate: format.rate };
}

async function decodeWithBrowser(bytes, sampleRate) {
  const context = new OfflineAudioContext({ numberOfChannels: 1, length: 1, sampleRate });
  let audio;
  try {
    audio = await context.decodeAudioData(bytes.slice().buffer);
  } catch {
    throw checkError("this browser cannot decode it", "Save it as WAV or FLAC and check again.");
  }
  const channels = audio.numberOfChannels;
  const samples = new Float32Array(audio.length * channels);
  for (let channel = 0; channel < channels; ++channel) {
    const data = audio.getChannelData(channel);
    for (let i = 0; i < data.length; ++i) samples[i * channels + channel] = data[i];
  }
  return { samples: new Uint8Array(samples.buffer), encoding: 0, frames: audio.length, channels, sampleRate };
}

// An error that says what to do: its advice, a list of lines.
function checkError(text, ...advice) {
  return Object.assign(new Error(text), { advice });
}

const recordingAdvice = "Choose the WAV the page made, or a recording of what your player plays: WAV, FLAC, " +
  "MP3, Ogg, M4A or WebM.";

// What a file that holds no sound is, and what to choose in its place.
function notARecording(found, bytes) {
  if (found.kind) return checkError(`it is ${found.kind}, not a recording`, recordingAdvice);
  if (tableValues && tableValues.cuttleCartSizes.includes(bytes.length)) {
    return checkError("it is the size of a cartridge image, not a recording",
      "Choose it under Images to convert it, then check the WAV the page makes, or a recording of it.");
  }
  return checkError("it is not a sound file the page knows", recordingAdvice);
}

// The recording's interleaved samples and their rate; throws with what the file is when
// it holds no sound.
async function decodeRecording(bytes) {
  tableValues ??= await tables;  // the rates the verifier reads, and the words of its verdicts
  const found = sniffFile(bytes);
  if (!found.audio) throw notARecording(found, bytes);
  const recording = found.format === "WAV" ? readWav(bytes) : null;
  const sampleRate = recording ? recording.sampleRate : found.rate ?? 44100;
  const { lowestRate, highestRate } = tableValues;
  if (sampleRate < lowestRate || sampleRate > highestRate) {
    throw checkError(`its sample rate of ${sampleRate} Hz is outside ${lowestRate} to ${highestRate} Hz`,
      "Record at 44100 or 48000 Hz.");
  }
  return recording ?? decodeWithBrowser(bytes, sampleRate);
}

// Where the failure lies: "in load 2 of 3, page 5 of 16, 0:07 into the file".
function failurePlace(failure, loads) {
  const load = loads[failure.load - 1];
  const parts = [];
  if (load) parts.push(loads.length > 1 ? `in load ${failure.load} of ${loads.length}` : "in the load");
  if (load && failure.page) parts.push(`page ${failure.page} of ${load.pageCount}`);
  if (load && !failure.page) parts.push("its header");
  if (failure.at && failure.at.seconds !== undefined) parts.push(`${minutes(failure.at.seconds)} into the file`);
  return parts.join(", ");
}

// The verdict in plain words, with what to try: {state, text, advice}, from the verifier's
// JSON report of one file.
function verdictOf(json) {
  const file = json.files[0];
  const count = file.loads.length === 1 ? "its load" : `all ${file.loads.length} loads`;
  if (file.verified && file.marginal) {
    return { state: "verified", text: `Verified, but only just: ${count} would arrive, with a bit that came close to being misread.`,
      advice: tableValues.failureWords.marginal[1] };
  }
  if (file.verified) return { state: "verified", text: `Verified: ${count} would arrive with every page right.`, advice: [] };
  const failure = file.failure;
  // The program's words for someone holding a player and a cable, by the failure's kind.
  const [what, advice] = tableValues.failureWords[failure.kind] ?? [failure.cause, [failure.advice]];
  const place = failurePlace(failure, file.loads);
  return { state: "failed", text: `Not verified: ${place ? place + ": " : ""}${what}.`, advice };
}

// Shows the check's state; a verdict is brought into view, above the player bar.
function showCheck(state, text, advice = [], report = "") {
  checkPage.section.dataset.state = state;
  checkPage.status.textContent = text;
  checkPage.advice.replaceChildren(...advice.map((line) => Object.assign(document.createElement("li"), { textContent: line })));
  checkPage.details.hidden = !report;
  checkPage.report.textContent = report;
  if (state !== "busy") checkPage.verdict.scrollIntoView({ block: "nearest" });
}

// Reads the file and shows the verdict; resolves when it is shown.
async function checkFile(file) {
  showCheck("busy", `Reading ${file.name}…`);
  showChain(null);
  try {
    const recording = await decodeRecording(new Uint8Array(await file.arrayBuffer()));
    const { json, lines } = await verifySamples(file.name, recording);
    const verdict = verdictOf(json);
    showCheck(verdict.state, verdict.text, verdict.advice, lines.join("\n"));
    showChain(json);
    return json;
  } catch (error) {
    showCheck("failed", `The page could not check ${file.name}: ${error.message || error}.`, error.advice);
    return null;
  }
}

function takeRecording() {
  const [file] = checkPage.pick.files;
  checkPage.pick.value = "";
  if (file) checkFile(file);
}

checkPage.pick.addEventListener("change", takeRecording);
takeRecording();  // one chosen before the scripts arrived
