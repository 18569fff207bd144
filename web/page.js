// The page: the chosen images as one load group, the options, and the converted signal to
// play or download. Every change converts again, so what is shown always matches the
// choices.

const page = {
  pick: document.getElementById("pick"),
  group: document.getElementById("group"),
  clear: document.getElementById("clear"),
  options: document.getElementById("options"),
  signal: document.getElementById("signal"),
  status: document.getElementById("status"),
  problem: document.getElementById("problem"),
  result: document.getElementById("result"),
  loads: document.getElementById("loads"),
  loadTime: document.getElementById("loadTime"),
  play: document.getElementById("play"),
  position: document.getElementById("position"),
  elapsed: document.getElementById("elapsed"),
  left: document.getElementById("left"),
  download: document.getElementById("download"),
  audio: document.getElementById("audio"),
  console: document.getElementById("console"),
  command: document.getElementById("command"),
  consoleText: document.getElementById("consoleText"),
};

// The group in load order: {name, bytes}, names as the command line gets them.
const chosen = [];
let wavUrl = null;
let runNumber = 0;

// The command line takes a group's images joined by '+', so a '+' in a name becomes '_'.
// Two different images of one name get the second a number.
function nameInGroup(file, bytes) {
  const name = file.name.replaceAll("+", "_");
  const other = chosen.find((image) => image.name === name);
  if (!other || sameBytes(other.bytes, bytes)) return name;
  const dot = name.indexOf(".", 1);
  const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
  for (let number = 2; ; ++number) {
    const candidate = `${stem} (${number})${extension}`;
    if (!chosen.some((image) => image.name === candidate)) return candidate;
  }
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// The group's argument; one starting with '-' would be read as an option.
function groupText() {
  const text = chosen.map((image) => image.name).join("+");
  return text.startsWith("-") ? "./" + text : text;
}

// Each image once, however often the group loads it.
function distinctImages() {
  return chosen.filter((image, i) => chosen.findIndex((other) => other.name === image.name) === i);
}

function showGroup() {
  page.group.replaceChildren(...chosen.map((image, i) => {
    const item = document.createElement("li");
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = image.name;
    const size = document.createElement("span");
    size.className = "size";
    size.textContent = `${image.bytes.length.toLocaleString("en")} bytes`;
    item.append(name, size,
      moveButton("↑", `Move ${image.name} up`, i, i - 1),
      moveButton("↓", `Move ${image.name} down`, i, i + 1),
      moveButton("✕", `Remove ${image.name}`, i, null));
    return item;
  }));
  page.clear.hidden = chosen.length < 2;
}

// A button that moves the image at `from` to `to`, or removes it when `to` is null.
function moveButton(text, label, from, to) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "button small";
  button.textContent = text;
  button.setAttribute("aria-label", label);
  button.disabled = to !== null && (to < 0 || to >= chosen.length);
  button.addEventListener("click", () => {
    const [image] = chosen.splice(from, 1);
    if (to !== null) chosen.splice(to, 0, image);
    showGroup();
    convert();
  });
  return button;
}

function minutes(seconds) {
  const whole = Math.max(0, Math.round(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

function commandText(args) {
  return ["romsong", ...args].map((arg) => (/[\s'"]/.test(arg) ? `'${arg}'` : arg)).join(" ");
}

function showProblem(problem) {
  page.problem.hidden = !problem;
  if (!problem) return;
  page.problem.querySelector(".explanation").textContent = problem.explanation;
  page.problem.querySelector(".message").textContent = problem.message;
}

function showLoads(loads, names) {
  page.loads.replaceChildren(...loads.map((load, i) => {
    const item = document.createElement("li");
    item.dataset.scheme = load.scheme;
    item.dataset.title = load.title;
    item.dataset.pages = load.pages;
    const name = document.createElement("strong");
    name.textContent = names[i];
    const pages = `${load.pages} page${load.pages === 1 ? "" : "s"}`;
    const facts = [load.title, `scheme ${load.scheme}`, pages, `start $${load.startAddress}`].filter(Boolean);
    item.append(name, ": " + facts.join(", "));
    return item;
  }));
}

function stopPlayer() {
  page.audio.pause();
  page.audio.removeAttribute("src");
  if (wavUrl) URL.revokeObjectURL(wavUrl);
  wavUrl = null;
}

function showWav(wav) {
  wavUrl = URL.createObjectURL(new Blob([wav.bytes], { type: "audio/wav" }));
  const seconds = wavSeconds(wav.bytes);
  page.audio.src = wavUrl;
  page.download.href = wavUrl;
  page.download.download = wav.name;
  page.download.textContent = `Download ${wav.name}`;
  page.loadTime.textContent = `${seconds.toFixed(1)} seconds`;
  page.position.max = seconds;
  showTime(0, seconds);
}

function showTime(at, total) {
  page.position.value = at;
  page.elapsed.textContent = minutes(at);
  page.left.textContent = `${minutes(total - at)} left`;
}

function showResult(args, result) {
  page.console.hidden = false;
  page.command.textContent = commandText(args);
  page.consoleText.textContent = result.lines.map((line) => line.text).join("\n");
  const problem = explainRun(result, distinctImages());
  showProblem(problem);
  const wav = result.written[0];
  page.result.hidden = !wav;
  if (wav) {
    showLoads(readLoads(result.lines, args[args.length - 1], wav.name), chosen.map((image) => image.name));
    showWav(wav);
  }
  page.signal.dataset.state = wav ? "done" : "failed";
  page.status.textContent = wav ? `Ready: ${wav.name}` : "Nothing was converted.";
}

async function convert() {
  const mine = ++runNumber;
  stopPlayer();
  page.result.hidden = true;
  showProblem(null);
  if (!chosen.length) {
    page.console.hidden = true;
    page.signal.dataset.state = "empty";
    page.status.textContent = "Choose an image to convert.";
    return;
  }
  page.signal.dataset.state = "busy";
  page.status.textContent = "Converting…";
  const args = ["-d3", ...optionArgs(page.options), groupText()];
  try {
    const result = await runRomsong(args, distinctImages());
    if (mine === runNumber) showResult(args, result);
  } catch (error) {
    if (mine !== runNumber) return;
    page.signal.dataset.state = "failed";
    page.status.textContent = "Nothing was converted.";
    showProblem({ message: String(error), explanation: "The converter could not run in this browser." });
  }
}

page.pick.addEventListener("change", async () => {
  const files = [...page.pick.files];
  page.pick.value = "";
  if (!files.length) return;
  page.signal.dataset.state = "busy";
  const contents = await Promise.all(files.map((file) => file.arrayBuffer()));
  files.forEach((file, i) => {
    const bytes = new Uint8Array(contents[i]);
    chosen.push({ name: nameInGroup(file, bytes), bytes });
  });
  showGroup();
  convert();
});

page.clear.addEventListener("click", () => {
  chosen.length = 0;
  showGroup();
  convert();
});

page.options.addEventListener("change", convert);

page.play.addEventListener("click", () => {
  if (page.audio.paused) page.audio.play(); else page.audio.pause();
});
page.audio.addEventListener("play", () => { page.play.textContent = "Pause"; });
page.audio.addEventListener("pause", () => { page.play.textContent = "Play"; });
page.audio.addEventListener("timeupdate", () => showTime(page.audio.currentTime, Number(page.position.max)));
page.position.addEventListener("input", () => { page.audio.currentTime = Number(page.position.value); });

buildOptionRows(page.options);
