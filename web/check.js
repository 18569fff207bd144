// "Check a recording": the browser decodes the chosen recording (any format it plays), and
// the verifier reads its samples as the device would, in a fresh instance like every run.

const checkPage = {
  pick: document.getElementById("recording"),
  section: document.getElementById("check"),
  status: document.getElementById("checkStatus"),
  report: document.getElementById("checkReport"),
};

// The verifier reads 8000 to 192000 Hz, as romsong --verify does.
const lowestRate = 8000;
const highestRate = 192000;

// A WAV file's own sample rate, from its format chunk; null for other files. The browser
// decodes at the rate it is asked for, so a WAV is read at its own rate, unchanged.
function wavRate(bytes) {
  const fields = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const text = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (bytes.length < 12 || text(0) !== "RIFF" || text(8) !== "WAVE") return null;
  for (let at = 12; at + 8 <= bytes.length;) {
    if (text(at) === "fmt " && at + 16 <= bytes.length) return fields.getUint32(at + 12, true);
    const size = fields.getUint32(at + 4, true);
    at += 8 + size + (size & 1);  // a chunk of odd length is followed by a pad byte
  }
  return null;
}

// The recording's samples, interleaved, at its own rate when it is a WAV and at 44100 Hz
// otherwise.
async function decodeRecording(bytes) {
  const sampleRate = wavRate(bytes) ?? 44100;
  if (sampleRate < lowestRate || sampleRate > highestRate) {
    throw new Error(`its sample rate of ${sampleRate} Hz is outside 8000 to 192000 Hz`);
  }
  const context = new OfflineAudioContext({ numberOfChannels: 1, length: 1, sampleRate });
  const audio = await context.decodeAudioData(bytes.slice().buffer);
  const channels = audio.numberOfChannels;
  const samples = new Float32Array(audio.length * channels);
  for (let channel = 0; channel < channels; ++channel) {
    const data = audio.getChannelData(channel);
    for (let i = 0; i < data.length; ++i) samples[i * channels + channel] = data[i];
  }
  return { samples, frames: audio.length, channels, sampleRate };
}

// Resolves to the verifier's status (0 verified, 1 not) and its report's lines.
async function checkRecording(name, bytes) {
  const recording = await decodeRecording(bytes);
  const lines = [];
  const program = await createRomsong({ print: (text) => lines.push(text), printErr: (text) => lines.push(text) });
  const at = program._malloc(recording.samples.byteLength);
  program.HEAPF32.set(recording.samples, at / 4);
  const status = program.ccall("checkRecording", "number", ["string", "number", "number", "number", "number"],
    [name, at, recording.frames, recording.channels, recording.sampleRate]);
  return { status, lines };
}

// The report's verdict in plain words, with what to try when it failed.
function verdictOf(status, lines) {
  if (lines.some((line) => line.endsWith("(no load found)"))) {
    return "Not verified: there is no load signal in it that the device would recognise.";
  }
  if (status !== 0) {
    return "Not verified: the device would not load all of it. Try a lower speed, 44100 Hz, a "
      + "lossless file, or another volume, and check again.";
  }
  if (lines.some((line) => line.includes(": verified, marginal"))) {
    return "Verified, but marginal: a bit came close to being misread. A lower speed leaves more room.";
  }
  return "Verified: every load and page would arrive with its checksums right.";
}

function showCheck(state, text, report) {
  checkPage.section.dataset.state = state;
  checkPage.status.textContent = text;
  checkPage.report.hidden = !report;
  checkPage.report.textContent = report || "";
}

checkPage.pick.addEventListener("change", async () => {
  const [file] = checkPage.pick.files;
  checkPage.pick.value = "";
  if (!file) return;
  showCheck("busy", `Reading ${file.name}…`, "");
  try {
    const { status, lines } = await checkRecording(file.name, new Uint8Array(await file.arrayBuffer()));
    showCheck(status === 0 ? "verified" : "failed", verdictOf(status, lines), lines.join("\n"));
  } catch (error) {
    showCheck("failed", `The page could not read ${file.name} as audio: ${error.message || error}`, "");
  }
});
