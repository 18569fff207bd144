// The page: the chosen images as one load group, the options, and the converted signal to
// play or download. Every change converts again, so what is shown always matches the
// choices.

const element = (id) => document.getElementById(id);
const page = {
  pick: element("pick"),
  add: element("add"),
  addLabel: element("addLabel"),
  picked: element("picked"),
  groupSection: element("groupSection"),
  group: element("group"),
  undo: element("undo"),
  undoText: element("undoText"),
  undoButton: element("undoButton"),
  clear: element("clear"),
  scheme: element("scheme"),
  schemeRow: element("schemeRow"),
  mixedSizes: element("mixedSizes"),
  options: element("options"),
  presets: element("presets"),
  presetNote: element("presetNote"),
  signal: element("signal"),
  status: element("status"),
  problem: element("problem"),
  result: element("result"),
  loads: element("loads"),
  loadTime: element("loadTime"),
  play: element("play"),
  position: element("position"),
  elapsed: element("elapsed"),
  nowPlaying: element("nowPlaying"),
  left: element("left"),
  playNote: element("playNote"),
  download: element("download"),
  audio: element("audio"),
  console: element("console"),
  command: element("command"),
  consoleText: element("consoleText"),
};

// The group in load order: {name, bytes}, the names as the files were called.
const chosen = [];
// The bankswitch scheme -b gives every image of the group; "" while the converter chooses
// each image's own.
let groupScheme = "";
let removed = null;  // {image, index} of the last image removed, until it is brought back
let shownLoads = [];
let wavUrl = null;
let runNumber = 0;
const tables = programTables();
let tableValues = null;  // once the instance has read them
tables.then((values) => { tableValues = values; }, () => {});

// The names the page hands the program: "@" and one or two letters each, so that a group
// of any names fits the command line's group argument, and a name the program prints can be
// told from any other word and given back its own.
const nameLetters = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
function handedName(index) {
  const count = nameLetters.length;
  return "@" + (index < count ? nameLetters[index] : nameLetters[Math.floor(index / count) - 1] + nameLetters[index % count]);
}

// The program's lines with each handed name replaced by the image's own.
function ownNames(text, images) {
  const names = new Map(images.map((image, i) => [handedName(i), image.name]));
  return text.replace(/@[0-9a-zA-Z]{1,2}/g, (handed) => names.get(handed)
    ?? (names.has(handed.slice(0, 2)) ? names.get(handed.slice(0, 2)) + handed.slice(2) : handed));
}

function handedImages() {
  return chosen.map((image, i) => ({ name: handedName(i), bytes: image.bytes }));
}

function shellWord(word) {
  return /^[\w@%+=:,./-]+$/.test(word) ? word : `'${word.replaceAll("'", "'\\''")}'`;
}

// The command line that makes the same WAV from the files under their own names.
function commandText(args) {
  const group = chosen.map((image) => image.name).join("+");
  return ["romsong", ...args, group.startsWith("-") ? "./" + group : group].map(shellWord).join(" ");
}

function bytesText(count) {
  return count < 10240 ? `${count.toLocaleString("en")} bytes` : `${Math.round(count / 1024)} KB`;
}

function pickedText() {
  if (!chosen.length) return "Several images make one multiload group. A .zip offers the images inside it.";
  if (chosen.length === 1) return `Chosen: ${chosen[0].name}, ${bytesText(chosen[0].bytes.length)}.`;
  const total = chosen.reduce((sum, image) => sum + image.bytes.length, 0);
  return `Chosen: ${chosen.length} images, ${bytesText(total)}, one multiload group.`;
}

// Sets an element's text with a line break allowed before each "_", "." and "-" inside a
// word, so that a long file name wraps at its own joints; the style sheet breaks a part
// anywhere only when it alone is wider than the line.
function setWrapping(element, text) {
  const parts = text.split(/(?=[_.-][\w(])/);
  element.replaceChildren(...parts.flatMap((part, i) => (i ? [document.createElement("wbr"), part] : [part])));
}

function minutes(seconds) {
  const whole = Math.max(0, Math.round(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

// What went wrong and what to do, in plain words; the program's own lines stay under
// "What the converter printed".
function showProblem(explanation) {
  page.problem.hidden = !explanation;
  if (explanation) setWrapping(page.problem.querySelector(".explanation"), explanation);
}

// The load playing at `seconds`: the last whose header tone has begun.
function loadAt(seconds) {
  let index = 0;
  shownLoads.forEach((load, i) => { if (load.startSeconds <= seconds) index = i; });
  return index;
}

function showLoads(loads) {
  shownLoads = loads;
  page.loads.replaceChildren(...loads.map((load, i) => {
    const item = document.createElement("li");
    Object.assign(item.dataset, { scheme: load.scheme, title: load.title, pages: load.pages });
    const text = document.createElement("span");
    const name = document.createElement("strong");
    setWrapping(name, load.name);
    const pages = `${load.pages} page${load.pages === 1 ? "" : "s"}`;
    const start = "$" + load.startAddress.toString(16).toUpperCase().padStart(4, "0");
    const facts = [load.title, `scheme ${load.scheme}`, pages, `start ${start}`].filter(Boolean);
    text.append(name, ": " + facts.join(", "));
    item.append(text);
    if (loads.length > 1) {
      const jump = document.createElement("button");
      jump.type = "button";
      jump.className = "button small jump";
      jump.textContent = `Play from load ${i + 1}, ${minutes(load.startSeconds)}`;
      jump.setAttribute("aria-label", `${jump.textContent}: ${load.name}`);
      jump.addEventListener("click", () => {
        page.audio.currentTime = load.startSeconds;
        playAudio();
      });
      item.append(jump);
    }
    return item;
  }));
}

// Emptying the player drops the pause event pause() queued: the button and the wake lock
// are set here. The player lets go of its WAV now, before the run, and not when it is
// handed the next one.
function stopPlayer() {
  if (!wavUrl) return;
  page.audio.pause();
  page.play.textContent = "Play";
  keepAwake(false);
  page.audio.removeAttribute("src");
  page.audio.load();
  URL.revokeObjectURL(wavUrl);
  wavUrl = null;
}

// Takes the last result away before a run and says the run is under way, once: what is
// already so is left alone, so that the page has nothing to draw again when the run ends.
function showBusy() {
  stopPlayer();
  if (!page.result.hidden) page.result.hidden = true;
  if (!page.problem.hidden) showProblem(null);
  page.signal.dataset.state = "busy";
  if (page.status.textContent !== "Converting…") page.status.textContent = "Converting…";
}

function showWav(name, wav, seconds) {
  wavUrl = URL.createObjectURL(wav);
  page.audio.src = wavUrl;
  page.download.href = wavUrl;
  page.download.download = name;
  page.download.textContent = `Download ${name}`;
  page.download.title = `Download ${name}`;
  page.loadTime.textContent = `${seconds.toFixed(1)} seconds`;
  page.position.max = seconds;
  showTime(0, seconds);
}

function showTime(at, total) {
  page.position.value = at;
  page.position.setAttribute("aria-valuetext", `${minutes(at)} of ${minutes(total)}`);
  page.elapsed.textContent = minutes(at);
  page.left.textContent = `${minutes(total - at)} left`;
  page.nowPlaying.textContent = shownLoads.length > 1 && !page.audio.paused
    ? `load ${loadAt(at) + 1} of ${shownLoads.length}` : "";
}

// What the run made, after the player has its WAV.
function showResult(command, result, group, device) {
  showGroup();
  page.console.hidden = false;
  page.command.textContent = command;
  const images = chosen.slice();
  page.consoleText.textContent = ownNames(result.lines.map((line) => line.text).join("\n"), images);
  showProblem(explainGroup(group, images, tableValues, device));
  const wav = group && group.status === "converted" && result.audio;
  page.result.hidden = !wav;
  if (wav) showLoads(loadsOf(group, images));
  page.signal.dataset.state = wav ? "done" : "failed";
  setWrapping(page.status, wav ? `Ready: ${outputNameFor(images[0].name)}` : "Nothing was converted.");
}

function showFailure(explanation) {
  showGroup();
  page.signal.dataset.state = "failed";
  page.status.textContent = "Nothing was converted.";
  showProblem(explanation);
}

// Converts the group and shows the result, playable at once: Play pressed before the player
// has read its WAV starts it as soon as it has.
async function convert() {
  const mine = ++runNumber;
  showBusy();
  if (!tableValues) tableValues = await tables;  // the first run only
  if (mine !== runNumber) return;
  if (!chosen.length) {
    showGroup();
    page.console.hidden = true;
    page.signal.dataset.state = "empty";
    page.status.textContent = "Choose an image to convert.";
    return;
  }
  // An image added or brought back may be of a size the scheme chosen does not take.
  if (!schemesOfGroup().includes(groupScheme)) groupScheme = "";
  const options = [...optionArgs(page.options), ...(groupScheme ? ["-b" + groupScheme] : [])];
  const group = handedImages().map((image) => image.name).join("+");
  const args = ["-d0", "--keep-going", "--report", "report.json", ...options, group];
  let result, made;
  try {
    result = await runRomsong(args, handedImages());
    made = result.report && JSON.parse(result.report).groups[0];
  } catch (error) {
    if (mine === runNumber) showFailure(`The converter could not run in this browser (${error}). Open the page in a current Chrome, Firefox, Safari or Edge.`);
    return;
  }
  if (mine !== runNumber) return;
  if (made && made.status === "converted" && result.audio) {
    shownLoads = loadsOf(made, chosen);
    showWav(outputNameFor(chosen[0].name), result.audio, made.seconds);
  }
  showResult(commandText(options), result, made, page.options.elements.device.value);
}

// Images from the chosen files, each .zip replaced by the images inside it.
async function imagesOf(files) {
  const lists = await Promise.all(files.map(async (file) => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    return isZip(bytes) ? await zipEntries(bytes) : [{ name: file.name, bytes }];
  }));
  return lists.flat();
}

async function takeFiles(input, replace) {
  const files = [...input.files];
  input.value = "";
  if (!files.length) return;
  showBusy();
  let images;
  try {
    images = await imagesOf(files);
  } catch (error) {
    page.signal.dataset.state = "failed";
    page.status.textContent = "Nothing was converted.";
    showProblem(`The page could not read the files: ${error.message || error}. Choose them again.`);
    return;
  }
  if (replace) chosen.length = 0;
  chosen.push(...images);
  if (replace) groupScheme = "";
  removed = null;
  await convert();
  if (!page.result.hidden) page.result.scrollIntoView({ block: "nearest" });
}

page.pick.addEventListener("change", () => takeFiles(page.pick, true));
// A choice made before the scripts arrived is still in its input.
removeEventListener("change", keepEarlyChoice);
if (page.pick.files.length) takeFiles(page.pick, true);
page.add.addEventListener("change", () => takeFiles(page.add, false));

page.scheme.addEventListener("change", () => {
  groupScheme = page.scheme.value;
  convert().then(() => page.scheme.focus());
});

page.clear.addEventListener("click", () => {
  chosen.length = 0;
  removed = null;
  convert();
});

page.undoButton.addEventListener("click", () => {
  if (!removed) return;
  chosen.splice(removed.index, 0, removed.image);
  const index = removed.index;
  removed = null;
  convert().then(() => focusInRow(index, ".remove"));
});

let wasPlaying = false;
page.options.addEventListener("change", () => {
  rememberOptions(page.options);
  const playing = !page.audio.paused;
  convert().then(() => {
    page.playNote.textContent = playing && !page.result.hidden
      ? "The options changed, so the signal was made anew and playing stopped. Press Play to start it from the beginning."
      : "";
  });
});

// Playback keeps the screen awake where the browser lets it, and names the signal on the
// lock screen.
let wakeLock = null;
async function keepAwake(on) {
  try {
    if (on && !wakeLock && navigator.wakeLock) {
      wakeLock = await navigator.wakeLock.request("screen");
      wakeLock.addEventListener("release", () => { wakeLock = null; });
    } else if (!on && wakeLock) {
      await wakeLock.release();
    }
  } catch {
    // The browser refused (a hidden page, a power saver): the screen may dim.
  }
}

function playAudio() {
  page.playNote.textContent = "";
  page.audio.play().catch(() => {});
}

page.play.addEventListener("click", () => {
  if (page.audio.paused) playAudio(); else page.audio.pause();
});
page.audio.addEventListener("play", () => {
  page.play.textContent = "Pause";
  keepAwake(true);
  if ("mediaSession" in navigator) {
    const title = shownLoads.find((load) => load.title)?.title || page.download.download;
    navigator.mediaSession.metadata = new MediaMetadata({ title, artist: "romsong", album: page.download.download });
  }
});
page.audio.addEventListener("pause", () => {
  page.play.textContent = "Play";
  keepAwake(false);
  showTime(page.audio.currentTime, Number(page.position.max));
});
// The page keeps room for the player bar, as high as it is at this width, and scrolls
// nothing behind it.
new ResizeObserver(([entry]) => {
  document.documentElement.style.setProperty("--bar", `${entry.borderBoxSize[0].blockSize}px`);
}).observe(element("bar"));

page.audio.addEventListener("timeupdate", () => showTime(page.audio.currentTime, Number(page.position.max)));
page.position.addEventListener("input", () => { page.audio.currentTime = Number(page.position.value); });
if ("mediaSession" in navigator) {
  navigator.mediaSession.setActionHandler("play", playAudio);
  navigator.mediaSession.setActionHandler("pause", () => page.audio.pause());
}

buildOptionRows(page.options);
recallOptions(page.options);
buildPresets(page.presets, page.options, (preset) => {
  page.presetNote.textContent = `${preset.name}: ${preset.note}`;
  page.options.dispatchEvent(new Event("change"));
});
// The converter is built with WebAssembly's vector instructions: a browser without them
// (Safari before 16.4) cannot run it, and is told so before anything is chosen.
const vectorProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
  65, 0, 253, 15, 253, 98, 11]);
if (typeof WebAssembly !== "object" || !WebAssembly.validate(vectorProbe)) element("noWasm").hidden = false;

// From a host (not a file), a service worker keeps the page for offline use.
if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
  navigator.serviceWorker.register("sw.js").catch(() => {});
}
