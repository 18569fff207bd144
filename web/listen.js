// "Listen": the check of what arrives at the microphone or line input, as the device would
// hear it, while the player plays. A level meter says when the input is too quiet or
// clips; every couple of seconds the verifier reads all that arrived so far, so that each
// load and its pages show as they come; Stop gives the verdict.

const listenPage = {
  button: element("listen"),
  meter: element("meter"),
  level: element("meterLevel"),
  status: element("listenStatus"),
};

const readEvery = 2;  // seconds between readings while listening
const longestListen = 600;  // seconds; memory for ten minutes of 16-bit samples

let listening = null;  // {stream, context, chunks, frames, timer, reading}

function int16Of(samples) {
  const out = new Int16Array(samples.length);
  for (let i = 0; i < samples.length; ++i) out[i] = Math.max(-32768, Math.min(32767, Math.round(samples[i] * 32768)));
  return out;
}

// What arrived so far, as one recording for the verifier.
function heardSoFar() {
  const all = new Int16Array(listening.frames);
  let at = 0;
  for (const chunk of listening.chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return { samples: new Uint8Array(all.buffer), encoding: 2, frames: all.length, channels: 1,
    sampleRate: listening.context.sampleRate };
}

// "load 1: 16 of 16 pages right; load 2: 5 of 16 pages so far".
function loadsSoFar(json) {
  const loads = json.files[0].loads;
  return loads.map((load, i) => {
    const right = load.pages.filter((page) => page.checksumRight).length;
    const state = load.cutShort ? "so far" : right === load.pageCount ? "right" : "arrived, not all right";
    return `load ${i + 1}: ${right} of ${load.pageCount} pages ${state}`;
  }).join("; ");
}

// By the verifier's own levels (from the program's tables) for a peak too quiet to trust
// and a sample that clips.
function showLevel(peak) {
  const level = peak < tableValues.quietPeak ? "quiet" : peak >= tableValues.fullScale ? "clipping" : "good";
  listenPage.meter.dataset.level = level;
  listenPage.level.style.width = `${Math.min(100, peak * 100)}%`;
  listenPage.meter.setAttribute("aria-valuenow", String(Math.round(peak * 100)));
  listenPage.meter.setAttribute("aria-valuetext", level === "quiet" ? "too quiet: turn the player up"
    : level === "clipping" ? "clipping: turn the player down a little" : "level good");
  return level;
}

async function readWhatArrived(final) {
  if (!listening || listening.reading) return;
  listening.reading = true;
  const { json, lines } = await verifySamples("the input", heardSoFar());
  listening.reading = false;
  const seconds = minutes(listening.frames / listening.context.sampleRate);
  if (final) {
    const verdict = verdictOf(json);
    showCheck(verdict.state, verdict.text, verdict.advice, lines.join("\n"));
    return json;
  }
  const loads = loadsSoFar(json);
  const level = listenPage.meter.dataset.level;
  const advice = level === "quiet" ? " The input is too quiet: turn the player up."
    : level === "clipping" ? " The input clips: turn the player down a little." : "";
  listenPage.status.textContent = `Listening, ${seconds}: ${loads || "no load yet"}.${advice}`;
  return json;
}

async function startListening() {
  tableValues ??= await tables;
  let stream;
  try {
    // The signal as it is: no echo cancelling, noise suppression or gain control.
    stream = await navigator.mediaDevices.getUserMedia({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 },
    });
  } catch (error) {
    listenPage.status.textContent = `The page cannot listen: ${error.message || error.name}. Allow the microphone for this page, or connect a line input.`;
    return;
  }
  const context = new AudioContext();
  const source = context.createMediaStreamSource(stream);
  // A script processor runs from a file page too, where an audio worklet cannot be loaded;
  // its largest buffer (0.34 s at 48 kHz) rides out a page busy reading, so no samples drop.
  const tap = context.createScriptProcessor(16384, 1, 1);
  listening = { stream, context, chunks: [], frames: 0, reading: false, timer: null };
  tap.onaudioprocess = (event) => {
    if (!listening) return;
    const samples = event.inputBuffer.getChannelData(0);
    let peak = 0;
    for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
    showLevel(peak);
    listening.chunks.push(int16Of(samples));
    listening.frames += samples.length;
    if (listening.frames >= longestListen * context.sampleRate) stopListening();
  };
  source.connect(tap);
  tap.connect(context.destination);  // a processor runs only when it leads somewhere; it writes silence
  listening.timer = setInterval(() => readWhatArrived(false), readEvery * 1000);
  listenPage.button.textContent = "Stop";
  listenPage.meter.hidden = false;
  listenPage.status.textContent = "Listening: start the player now.";
  showCheck("busy", "");
}

// Stops and shows the verdict on all that arrived; resolves to the verifier's JSON.
async function stopListening() {
  if (!listening) return null;
  clearInterval(listening.timer);
  for (const track of listening.stream.getTracks()) track.stop();
  await listening.context.close();
  while (listening.reading) await new Promise((resolve) => setTimeout(resolve, 20));
  const json = await readWhatArrived(true);
  listening = null;
  listenPage.button.textContent = "Listen";
  listenPage.meter.hidden = true;
  listenPage.status.textContent = "";
  return json;
}

if (navigator.mediaDevices && navigator.mediaDevices.getUserMedia) {
  listenPage.button.hidden = false;
  listenPage.button.addEventListener("click", () => (listening ? stopListening() : startListening()));
}
