// "Listen": the check of what arrives at the microphone or line input, as the device would
// hear it, while the player plays. A level meter says when the input is too quiet or
// clips; the verifier reads each block of samples as it arrives, as romsong --listen does,
// so that each load, its pages and its verdict show as they come. Listening stops by
// itself once the signal has ended, or by Stop, with the verdict romsong --verify gives of
// a recording of the same samples. Nothing heard is kept, so listening may go on as long
// as a group of loads plays.

const listenPage = {
  button: element("listen"),
  meter: element("meter"),
  level: element("meterLevel"),
  status: element("listenStatus"),
  heard: element("loadHeard"),
};

let listening = null;  // {stream, context, check, frames, tap, ended: the loads ended so far}

// "load 1 verified: 8 of 8 pages right; load 2: 5 of 8 pages so far", from the verifier's
// account of what has arrived: each load's verdict as it ends.
function loadsSoFar(progress) {
  return progress.loads.map((load, i) => {
    const pages = `${load.pagesRight} of ${load.pageCount} pages`;
    if (!load.ended) return `load ${i + 1}: ${pages} so far`;
    if (!load.failure) return `load ${i + 1} verified: ${pages} right`;
    return `load ${i + 1} not verified: ${pages} right, ${(tableValues.failureWords[load.failure] ?? [load.failure])[0]}`;
  }).join("; ");
}

// Peaks cut off: a run of equal samples at the verifier's full scale (from the program's
// tables), where a player's or an input's limit flattened the wave. A resampled signal
// that rings past full scale at its edges, as a phone's at 48 kHz does, is not clipped, nor
// is the program's own signal at its full scale.
const clippedRun = 4;

function clips(samples) {
  let run = 1;
  for (let i = 1; i < samples.length && run < clippedRun; ++i) {
    run = samples[i] === samples[i - 1] && Math.abs(samples[i]) >= tableValues.fullScale ? run + 1 : 1;
  }
  return run >= clippedRun;
}

// By the verifier's levels: a peak too quiet to trust, from the program's tables. Once a
// load has been heard, a quiet input is the signal's end or a pause between loads, not a
// level to raise.
function showLevel(progress, clipped, heard) {
  const level = clipped ? "clipping" : progress.peak < tableValues.quietPeak ? "quiet" : "good";
  listenPage.meter.dataset.level = level;
  listenPage.level.style.width = `${Math.min(100, progress.peak * 100)}%`;
  listenPage.meter.setAttribute("aria-valuenow", String(Math.round(progress.peak * 100)));
  listenPage.meter.setAttribute("aria-valuetext", level === "clipping" ? "clipping: turn the player down a little"
    : level === "good" ? "level good" : heard ? "quiet" : "too quiet: turn the player up");
  return level;
}

// A block of samples as it arrives: the verifier's reading, the meter, what has arrived.
// The verifier ends the reading as romsong --listen ends it: the signal has ended after a
// load, or a long stretch brought none. Listening then stops by itself.
function hear(samples) {
  const progress = listening.check.feed(samples);
  const heard = progress.loads.length > 0;
  const level = showLevel(progress, clips(samples), heard);
  listening.frames += samples.length;
  const seconds = minutes(listening.frames / listening.context.sampleRate);
  const advice = level === "quiet" && !heard ? " The input is too quiet: turn the player up."
    : level === "clipping" ? " The input clips: turn the player down a little." : "";
  const arrived = loadsSoFar(progress);
  listenPage.status.textContent = `Listening, ${seconds}: ${arrived || "no load yet"}.${advice}`;
  const ended = progress.loads.filter((load) => load.ended).length;
  if (ended > listening.ended) listenPage.heard.textContent = arrived.split("; ")[ended - 1] + ".";
  listening.ended = ended;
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

// Hands each block of the source's samples to `take`: from an audio worklet, off the page's
// thread, where the page is served (an installed page); from a file, where no worklet can
// be loaded, from a script processor, whose largest buffer (0.34 s at 48 kHz) rides out a
// page busy converting. Reading a block takes about a millisecond. Resolves to the kind.
async function openTap(context, source, take) {
  if (location.protocol.startsWith("http") && context.audioWorklet) {
    try {
      await context.audioWorklet.addModule("listenTap.js");
      const node = new AudioWorkletNode(context, "listen-tap");
      node.port.onmessage = (event) => take(event.data);
      source.connect(node);
      node.connect(context.destination);  // it writes silence
      return "worklet";
    } catch {
      // A browser that refuses the module listens as a file page does.
    }
  }
  const tap = context.createScriptProcessor(16384, 1, 1);
  tap.onaudioprocess = (event) => take(event.inputBuffer.getChannelData(0));
  source.connect(tap);
  tap.connect(context.destination);  // a processor runs only when it leads somewhere; it writes silence
  return "script processor";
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
  listening = { stream, context, check, frames: 0, ended: 0 };
  listenPage.heard.textContent = "";
  listening.tap = await openTap(context, source, (samples) => {
    if (listening && listening.context === context) hear(samples);
  });
  listenPage.button.textContent = "Stop";
  showLevel({ peak: 0 }, false, false);  // nothing heard yet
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

// The last of the page's scripts: what they fill in is ready.
document.body.classList.remove("loading");

if (navigator.mediaDevices && navigator.mediaDevices.getUserMedia) {
  listenPage.button.hidden = false;
  listenPage.button.addEventListener("click", () => (listening ? stopListening() : startListening()));
}
