// "Test my player": the chain test the program writes (romsong --chain-test), a short load
// of each speed, to play through the user's own player and cable. A check or Listen of a
// recording of it shows the verifier's table of the settings, from its JSON, and a button
// that sets the page's options to the one it recommends.

// It may run before the page's other scripts: it reaches theirs only once it is used.
const chainPage = Object.fromEntries(["make", "made", "audio", "download", "result", "rows", "summary", "use", "useNote"]
  .map((name) => [name, document.getElementById("chain" + name[0].toUpperCase() + name.slice(1))]));

// The options rows the test takes from the form: its rate (never 22050 Hz, whose loads it
// carries itself), channels, polarity and volume. The test chooses every speed.
const chainRows = ["rate", "channels", "invert", "volume"];

function chainArgs(form) {
  const values = optionValues(form);
  if (values.rate === "22050") values.rate = "44100";
  return optionRows.filter((row) => chainRows.includes(row.name)).flatMap((row) => row.args(values[row.name]));
}

let chainUrl = null;

async function makeChainTest() {
  chainPage.make.disabled = true;
  try {
    const { status, lines, audio } = await runRomsong(["-d0", "--chain-test", ...chainArgs(page.options)], []);
    if (status !== 0 || !audio) throw new Error(lines.map((line) => line.text).join(" "));
    if (chainUrl) URL.revokeObjectURL(chainUrl);
    chainUrl = URL.createObjectURL(audio);
    chainPage.audio.src = chainUrl;
    chainPage.download.href = chainUrl;
    chainPage.download.download = "chain.wav";
    chainPage.made.hidden = false;
  } finally {
    chainPage.make.disabled = false;
  }
}

// The page's option values for the options the verifier recommends ("-f3 --rate 48000
// --stereo"), or null when a row of the page cannot make them (the 22050 Hz waveforms at
// another rate, 16-bit samples).
function chainValues(options) {
  const values = { rate: "44100", channels: "mono", invert: "normal", volume: "10" };
  const words = options.split(" ");
  for (let i = 0; i < words.length; ++i) {
    const word = words[i];
    if (/^-f[0-4]$/.test(word)) values.speed = word.slice(2);
    else if (word === "--rate") values.rate = words[++i];
    else if (word === "--stereo") values.channels = "left";
    else if (word.startsWith("--stereo=")) values.channels = word.slice("--stereo=".length);
    else if (word === "--invert") values.invert = "inverted";
    else if (/^-v([1-9]|10)$/.test(word)) values.volume = word.slice(2);
    else return null;
  }
  return values.speed ? values : null;
}

function chainCell(text) {
  return Object.assign(document.createElement("td"), { textContent: text });
}

// Shows the table of a recording of the chain test, from the verifier's JSON; hides it for
// any other recording (null: none yet).
function showChain(json) {
  const chain = json && json.files[0] && json.files[0].chain;
  chainPage.result.hidden = !chain;
  if (!chain) return;
  chainPage.rows.replaceChildren(...chain.settings.map((setting) => {
    const row = document.createElement("tr");
    const state = !setting.found ? "not found" : !setting.verified ? "not verified"
      : setting.marginal ? "verified, marginal" : "verified";
    row.append(chainCell(setting.options), chainCell(state),
      chainCell(setting.margin === null ? "" : `${Math.round(setting.margin)} %`), chainCell(setting.cause ?? ""));
    row.dataset.state = setting.found && setting.verified && !setting.marginal ? "verified" : "failed";
    return row;
  }));
  chainPage.summary.textContent = chain.summary;
  const values = chain.recommended && chainValues(chain.recommended);
  chainPage.use.hidden = !chain.recommended;
  chainPage.use.disabled = !values;
  chainPage.use.textContent = `Use ${chain.recommended}`;
  chainPage.useNote.textContent = chain.recommended && !values
    ? "The page's options cannot make this setting: convert with the command line." : "";
  chainPage.use.onclick = () => {
    setOptionValues(page.options, values);
    page.options.dispatchEvent(new Event("change"));
    chainPage.useNote.textContent = `The options are set to ${chain.recommended}.`;
  };
}

chainPage.make.addEventListener("click", makeChainTest);
