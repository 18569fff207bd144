// Evaluated in the real page by web/pageTest.py: works its controls as a user would and
// reads back what it shows and offers for download.

function waitUntilSettled(section = document.getElementById("signal")) {
  return new Promise((resolve) => {
    const look = () => (section.dataset.state === "busy" ? setTimeout(look, 10) : resolve());
    setTimeout(look, 0);
  });
}

function fileOf({ name, base64 }) {
  return new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name);
}

// Chooses the files in the input "pick" (a new group) or "add" (added to the group).
async function chooseFiles(input, files) {
  const transfer = new DataTransfer();
  for (const file of files) transfer.items.add(fileOf(file));
  const pick = document.getElementById(input);
  pick.files = transfer.files;
  pick.dispatchEvent(new Event("change"));
  await waitUntilSettled();
}

function setOption(name, value) {
  const form = document.getElementById("options");
  const control = form.elements[name];
  const radio = control instanceof RadioNodeList ? [...control].find((each) => each.value === value) : null;
  if (radio) radio.click(); else control.value = value;
  if (!radio) form.dispatchEvent(new Event("change", { bubbles: true }));
  return waitUntilSettled();
}

// Clicks the button of that class in row `index` and reports the row of the focused
// control afterwards.
async function clickInRow(index, className) {
  document.querySelectorAll("#group li")[index].querySelector("." + className).click();
  await waitUntilSettled();
  return focusedRow();
}

function focusedRow() {
  const row = document.activeElement.closest("#group li");
  return row ? [...row.parentElement.children].indexOf(row) : null;
}

async function chooseScheme(scheme) {
  const select = document.getElementById("scheme");
  select.value = scheme;
  select.dispatchEvent(new Event("change"));
  await waitUntilSettled();
  return [...select.options].map((option) => option.value);
}

async function clickButton(selector) {
  document.querySelector(selector).click();
  await waitUntilSettled();
}

// The middle of the name in row `index`, in the viewport, after scrolling it into view.
function nameCenter(index) {
  const name = document.querySelectorAll("#group .name")[index];
  name.scrollIntoView({ block: "center" });
  const rect = name.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2, rowHeight: name.parentElement.offsetHeight };
}

function base64Of(blob) {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(",") + 1));
    reader.readAsDataURL(blob);
  });
}

// The audio element's length of the offered WAV, once it has read it; NaN when it cannot.
function playerSeconds() {
  const audio = document.getElementById("audio");
  return new Promise((resolve) => {
    if (audio.readyState >= HTMLMediaElement.HAVE_METADATA) resolve(audio.duration);
    audio.addEventListener("loadedmetadata", () => resolve(audio.duration), { once: true });
    audio.addEventListener("error", () => resolve(NaN), { once: true });
  });
}

// Whether the element lies wholly inside the window.
function inView(id) {
  const rect = document.getElementById(id).getBoundingClientRect();
  return rect.height > 0 && rect.top >= 0 && rect.bottom <= innerHeight && rect.left >= 0 && rect.right <= innerWidth;
}

// Chooses the images and presses Play as soon as the signal is shown: whether it plays, and
// whether the player had read its WAV when Play was pressed.
async function playAtOnce(files) {
  await chooseFiles("pick", files);
  const audio = document.getElementById("audio");
  const hadRead = audio.readyState >= HTMLMediaElement.HAVE_METADATA;
  const playing = new Promise((resolve) => {
    audio.addEventListener("playing", () => resolve(true), { once: true });
    setTimeout(() => resolve(false), 5000);
  });
  document.getElementById("play").click();
  const played = await playing;
  audio.pause();
  return { played, hadRead };
}

// Starts playing from a load's start and reports what the player says while it plays.
async function playFromLoad(index) {
  document.querySelectorAll("#loads .jump")[index].click();
  const audio = document.getElementById("audio");
  await new Promise((resolve) => (audio.paused ? audio.addEventListener("playing", resolve, { once: true }) : resolve()));
  await new Promise((resolve) => audio.addEventListener("timeupdate", resolve, { once: true }));
  return { playing: !audio.paused, at: audio.currentTime, nowPlaying: document.getElementById("nowPlaying").textContent,
    lockScreen: navigator.mediaSession?.metadata?.title };
}

// The offsets in the text of each shown element of `selector` at which a new line starts:
// [{text, breaks}].
function lineBreaks(selector) {
  return [...document.querySelectorAll(selector)].filter((element) => element.getClientRects().length).map((element) => {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    let text = "", lastTop = null;
    const breaks = [];
    for (let node; (node = walker.nextNode());) {
      for (let i = 0; i < node.length; ++i) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const rect = range.getClientRects()[0];
        if (rect && node.data[i].trim()) {
          if (lastTop !== null && rect.top > lastTop + 2) breaks.push(text.length);
          lastTop = rect.top;
        }
        text += node.data[i];
      }
    }
    return { text, breaks };
  });
}

function visible(element) {
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
}

// Text shown smaller than 16px, controls smaller than a finger (48px high; 44px wide for a
// small button), and controls whose text overflows them.
function readability() {
  const texts = [...document.querySelectorAll("body *")].filter((element) => visible(element)
    && [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.data.trim())
    && parseFloat(getComputedStyle(element).fontSize) < 16);
  const controls = [...document.querySelectorAll("button, .button, select, .choices span, input[type=range]")].filter(visible);
  const small = controls.filter((control) => {
    const rect = control.getBoundingClientRect();
    return rect.height < 47.5 || rect.width < 43.5;
  });
  const overflowing = controls.filter((control) => control.scrollWidth > control.clientWidth + 1
    && getComputedStyle(control).textOverflow !== "ellipsis");
  const name = (element) => `${element.tagName.toLowerCase()}${element.id ? "#" + element.id : ""} ${JSON.stringify(element.textContent.trim().slice(0, 30))}`;
  return { smallText: texts.map(name), smallControls: small.map(name), overflowing: overflowing.map(name) };
}

// How the page lies on the screen: its width, the player bar's edges and where the names
// and messages wrap.
function layout() {
  const bar = document.getElementById("bar").getBoundingClientRect();
  return {
    width: document.documentElement.scrollWidth,
    bar: bar.height ? { left: bar.left, right: bar.right, top: bar.top, bottom: bar.bottom } : null,
    wrapped: ["#status", "#loads strong", "#group .name", "#problem .explanation", "#picked", "#undoText",
      "#checkStatus"].flatMap(lineBreaks),
    ...readability(),
    jumps: [...document.querySelectorAll("#loads .jump")].map((jump) => jump.textContent),
  };
}

// What the page shows after the steps: the group, the loads, the problem, the WAV.
async function readPage(withWav = true) {
  const shown = (id) => !document.getElementById(id).hidden;
  const text = (selector) => document.querySelector(selector).textContent;
  const link = document.getElementById("download");
  const converted = shown("result");
  return {
    state: document.getElementById("signal").dataset.state,
    command: shown("console") ? text("#command") : null,
    group: [...document.querySelectorAll("#group .name")].map((name) => name.textContent),
    loads: converted ? [...document.querySelectorAll("#loads li")].map((item) => [
      item.dataset.scheme, Number(item.dataset.pages), item.dataset.title]) : [],
    loadTime: converted ? text("#loadTime") : null,
    playerSeconds: converted ? await playerSeconds() : null,
    wav: converted && withWav
      ? { name: link.download, base64: await base64Of(await (await fetch(link.href)).blob()) }
      : null,
    problem: shown("problem") ? text("#problem") : null,
    console: shown("console") ? text("#consoleText") : null,
    inView: converted ? ["play", "download", "loadTime"].filter((id) => !inView(id)) : [],
    playNote: text("#playNote"),
    layout: layout(),
    schemeMenu: shown("schemeRow") ? [...document.getElementById("scheme").options].map((option) => option.value) : null,
    presetsPressed: [...document.querySelectorAll("#presets [aria-pressed=true]")].map((button) => button.textContent),
    playButton: text("#play"),
    // What a screen reader says of the file button and the position slider.
    pickSays: document.getElementById(document.getElementById("pick").getAttribute("aria-describedby")).textContent,
    positionSays: document.getElementById("position").getAttribute("aria-valuetext"),
  };
}

// Where the check's verdict lies when it is not wholly in view above the player bar; null
// when it is.
function verdictOutOfView() {
  const verdict = document.getElementById("checkVerdict").getBoundingClientRect();
  const bar = document.getElementById("bar").getBoundingClientRect();
  const bottom = bar.height ? bar.top : innerHeight;
  return verdict.top >= 0 && verdict.bottom <= bottom ? null : { top: verdict.top, bottom: verdict.bottom, barTop: bottom };
}

// Chooses {name, base64} as the recording to check; returns what the section shows.
async function runCheck(recording) {
  const section = document.getElementById("check");
  const json = await checkFile(fileOf(recording));
  return {
    state: section.dataset.state,
    status: document.getElementById("checkStatus").textContent,
    advice: [...document.querySelectorAll("#checkAdvice li")].map((item) => item.textContent),
    report: document.getElementById("checkReport").textContent,
    outOfView: verdictOutOfView(),
    json,
  };
}

// Milliseconds from choosing the images to the signal shown with Play ready, and to the
// player's having read its WAV; for bench/webSpeed.
async function timeChoosing(files) {
  const audio = document.getElementById("audio");
  const signal = document.getElementById("signal");
  const transfer = new DataTransfer();
  for (const file of files) transfer.items.add(fileOf(file));
  const pick = document.getElementById("pick");
  pick.files = transfer.files;
  const read = new Promise((resolve) => audio.addEventListener("loadedmetadata", resolve, { once: true }));
  const shown = new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (signal.dataset.state === "done") {
        watch.disconnect();
        resolve(performance.now());
      }
    });
    watch.observe(signal, { attributes: true, attributeFilter: ["data-state"] });
  });
  const start = performance.now();
  pick.dispatchEvent(new Event("change"));
  const playable = (await shown) - start;
  await read;
  const playerRead = performance.now() - start;
  await waitUntilSettled();
  return { playable, playerRead };
}

// Milliseconds from choosing a recording to its verdict shown; for bench/webSpeed.
async function timeCheck(recording) {
  const file = fileOf(recording);
  const start = performance.now();
  await checkFile(file);
  return performance.now() - start;
}

// The samples the page's verifier was fed while listening, kept here only, to check its
// verdict with the program's on a file of the same samples.
const heard = { sampleRate: 0, blocks: [] };
const pageLiveCheck = startLiveCheck;
startLiveCheck = async (name, sampleRate) => {
  const check = await pageLiveCheck(name, sampleRate);
  Object.assign(heard, { sampleRate, blocks: [] });
  return {
    feed: (samples) => {
      heard.blocks.push(samples.slice());
      return check.feed(samples);
    },
    end: () => {
      const ended = check.end();
      heard.json = ended.json;
      return ended;
    },
  };
};

// Listens through the fake microphone until listening stops by itself, or for `seconds` at
// most, then stops: what the page said while listening, in order, whether it stopped by
// itself, how it was tapped, the verdict and its report, and the samples heard (float32,
// base64).
async function listenFor(seconds) {
  const button = document.getElementById("listen");
  button.click();
  const said = new Set();
  const announced = new Set();
  const levels = new Set();
  const status = document.getElementById("listenStatus");
  const end = performance.now() + seconds * 1000;
  // The capture starts first, the button reading Stop once it has.
  while (performance.now() < end && button.textContent !== "Stop") await new Promise((resolve) => setTimeout(resolve, 20));
  let tap = null;
  while (performance.now() < end && button.textContent !== "Listen") {
    tap = listening?.tap ?? tap;
    said.add(status.textContent);
    announced.add(document.getElementById("loadHeard").textContent);
    levels.add(document.getElementById("meter").getAttribute("aria-valuetext"));
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const byItself = button.textContent === "Listen";
  if (!byItself) await stopListening();
  const samples = new Blob(heard.blocks.map((block) => block.buffer));
  return { said: [...said], announced: [...announced].filter(Boolean), levels: [...levels], byItself, tap,
    status: document.getElementById("checkStatus").textContent, listenStatus: status.textContent,
    report: document.getElementById("checkReport").textContent, outOfView: verdictOutOfView(), json: heard.json,
    sampleRate: heard.sampleRate, samples: await base64Of(samples) };
}

// The meter's levels of a recording ({name, base64}) decoded by the browser at `rate` and
// fed to the live check block by block, as Listen hears it.
async function meterLevels(recording, rate) {
  const bytes = new Uint8Array(await fileOf(recording).arrayBuffer());
  const decoded = await decodeWithBrowser(bytes, rate);
  const samples = new Float32Array(decoded.samples.buffer);
  const check = await startLiveCheck(recording.name, rate);
  const levels = new Set();
  for (let at = 0; at < samples.length; at += 16384) {
    const block = samples.subarray(at, at + 16384);
    const progress = check.feed(block);
    levels.add(showLevel(progress, clips(block), progress.loads.length > 0));
  }
  check.end();
  return [...levels];
}

// Listens to a recording ({name, base64}) through a microphone of the test's own, faster
// than real time: its samples go to the page block by block, as the audio callback hands
// them over, until listening stops by itself. What the page said, whether it stopped, the
// verdict, its report and the JSON.
async function listenToFile(recording) {
  const bytes = new Uint8Array(await fileOf(recording).arrayBuffer());
  const wav = readWav(bytes);
  const samples = Float32Array.from(wav.samples, (sample) => (sample - 128) / 128);
  const check = await startLiveCheck("the input", wav.sampleRate);
  const context = { sampleRate: wav.sampleRate, close: async () => {} };
  listening = { stream: { getTracks: () => [] }, context, check, frames: 0, ended: 0 };
  document.getElementById("loadHeard").textContent = "";
  const announced = [];
  for (let at = 0; listening && at < samples.length; at += 16384) {
    hear(samples.subarray(at, at + 16384));
    const said = document.getElementById("loadHeard").textContent;
    if (said && said !== announced.at(-1)) announced.push(said);
  }
  const byItself = !listening;
  if (!byItself) await stopListening();
  return { announced, byItself, status: document.getElementById("checkStatus").textContent,
    report: document.getElementById("checkReport").textContent, json: heard.json };
}

// The option controls whose help text is not tied to them.
function untiedHelp() {
  return [...document.querySelectorAll("#options input")].filter((input) => {
    const help = document.getElementById(input.getAttribute("aria-describedby"));
    return !help || !help.textContent.trim();
  }).map((input) => input.name + "=" + input.value);
}

// Feeds a recording ({name, base64}, an 8-bit mono WAV) to the live check in blocks of
// `frames`, as the audio callback hands them over while listening: the milliseconds each
// block took, the verdict, and the milliseconds the page took, before it read each block as
// it arrived, to read again all heard by each of the minutes in `minutesAt`; for
// bench/listenSpeed.
async function timeListening(recording, frames, minutesAt) {
  const wav = readWav(new Uint8Array(await fileOf(recording).arrayBuffer()));
  const samples = Float32Array.from(wav.samples, (sample) => (sample - 128) / 128);
  const check = await startLiveCheck(recording.name, wav.sampleRate);
  const blocks = [];
  for (let at = 0; at < samples.length; at += frames) {
    const block = samples.subarray(at, at + frames);
    const start = performance.now();
    check.feed(block);
    blocks.push(performance.now() - start);
  }
  const start = performance.now();
  const { json } = check.end();
  const end = performance.now() - start;
  const rereading = [];
  for (const minute of minutesAt) {
    const heard = { ...wav, frames: Math.min(wav.frames, minute * 60 * wav.sampleRate) };
    heard.samples = wav.samples.subarray(0, heard.frames);
    const begin = performance.now();
    await verifySamples(recording.name, heard);
    rereading.push(performance.now() - begin);
  }
  const whole = await verifySamples(recording.name, wav);
  return { blocks, end, rereading, same: JSON.stringify(whole.json) === JSON.stringify(json),
    verified: json.files[0].verified };
}

// Makes the chain test with "Test my player": the WAV offered (base64).
async function makeChainTest() {
  document.getElementById("chainMade").hidden = true;
  document.getElementById("chainMake").click();
  while (document.getElementById("chainMade").hidden) await new Promise((resolve) => setTimeout(resolve, 50));
  return base64Of(await (await fetch(document.getElementById("chainAudio").src)).blob());
}

// Listens to the chain test on the fake microphone until its last load has arrived (or
// `seconds` have passed) and gives the table shown, its summary, the verifier's JSON and
// the speed the table's button sets.
// Listening may also stop by itself once the signal has ended: the JSON is the one the
// table was drawn from.
async function listenToChainTest(seconds) {
  let json = null;
  const draw = showChain;
  showChain = (shown) => { json = shown; draw(shown); };
  document.getElementById("listen").click();
  const status = document.getElementById("listenStatus");
  const end = performance.now() + seconds * 1000;
  let begun = false;
  while (performance.now() < end && !/load 7[^;]*: 4 of 4 pages right/.test(status.textContent)) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    begun ||= listening !== null;
    if (begun && listening === null) break;
  }
  await stopListening();
  const rows = [...document.querySelectorAll("#chainRows tr")].map((row) => [...row.cells].map((cell) => cell.textContent));
  const use = document.getElementById("chainUse");
  use.click();
  return { shown: !document.getElementById("chainResult").hidden, rows, json,
    summary: document.getElementById("chainSummary").textContent, use: use.textContent,
    speed: document.getElementById("options").elements.speed.value };
}
