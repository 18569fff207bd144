// "Listen": the check of what arrives at the microphone or line input, as the device would
// hear it, while the player plays. A level meter says when the input is too quiet or
// clips; the verifier reads each block of samples as it arrives, as romsong --listen does,
// so that each load and its pages show as they come; Stop gives the verdict, the one
// romsong --verify gives of a recording of the same samples. Nothing heard is kept, so
// listening may go on as long as a group of loads plays.

const listenPage = {
  button: element("listen"),
  meter: element("meter"),
  level: element("meterLevel"),
  status: element("listenStatus"),
};

let listening = null;  // {stream, context, check, frames}

// "load 1: 16 of 16 pages right; load 2: 5 of 16 pages so far", from the verifier's
// account of what has arrived.
function loadsSoFar(progress) {
  return progress.loads.map((load, i) => {
    const state = !load.ended ? "so far" : load.pagesRight === load.pageCount ? "right" : "arrived, not all right";
    return `load ${i + 1}: ${load.pagesRight} of ${load.pageCount} pages ${state}`;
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

// A block of samples as it arrives: the meter, the verifier's reading, what has arrived.
function hear(samples) {
  let peak = 0;
  for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
  const level = showLevel(peak);
  const progress = listening.check.feed(samples);
  listening.frames += samples.length;
  const seconds = minutes(listening.frames / listening.context.sampleRate);
  const advice = level === "quiet" ? " The input is too quiet: turn the player up."
    : level === "clipping" ? " The input clips: turn the player down a little." : "";
  listenPage.status.textContent = `Listening, ${seconds}: ${loadsSoFar(progress) || "no load yet"}.${advice}`;
  // After a long stretch with no load the verifier reads no more, as romsong --verify.
  if (progress.stopped) stopListening();
}

// The button waits while the capture starts: a second click meanwhile would open a second
// one, which nothing would stop.
async function startListening() {
  listenPage.button.disabled = true;
  try {
    await beginListening();
  } finally {
    listenPage.button.disabled = false;
  }
}

async function beginListening() {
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
  const check = await startLiveCheck("the input", context.sampleRate);
  const source = context.createMediaStreamSource(stream);
  // A script processor runs from a file page too, where an audio worklet cannot be loaded;
  // its largest buffer (0.34 s at 48 kHz) rides out a page busy converting, so no samples
  // drop. Reading a block takes about a millisecond.
  const tap = context.createScriptProcessor(16384, 1, 1);
  listening = { stream, context, check, frames: 0 };
  tap.onaudioprocess = (event) => {
    if (listening && listening.context === context) hear(event.inputBuffer.getChannelData(0));
  };
  source.connect(tap);
  tap.connect(context.destination);  // a processor runs only when it leads somewhere; it writes silence
  listenPage.button.textContent = "Stop";
  listenPage.meter.hidden = false;
  listenPage.status.textContent = "Listening: start the player now.";
  showCheck("busy", "");
  showChain(null);
}

// Stops and shows the verdict on all that arrived; resolves to the verifier's JSON.
async function stopListening() {
  if (!listening) return null;
  const { stream, context, check } = listening;
  listening = null;  // the blocks still on their way are not read
  for (const track of stream.getTracks()) track.stop();
  const { json, lines } = check.end();
  const verdict = verdictOf(json);
  showCheck(verdict.state, verdict.text, verdict.advice, lines.join("\n"));
  showChain(json);
  listenPage.button.textContent = "Listen";
  listenPage.meter.hidden = true;
  listenPage.status.textContent = "";
  await context.close();
  return json;
}

if (navigator.mediaDevices && navigator.mediaDevices.getUserMedia) {
  listenPage.button.hidden = false;
  listenPage.button.addEventListener("click", () => (listening ? stopListening() : startListening()));
}
