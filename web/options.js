// The options area: one row per command-line option, built from this table. A new option
// of the program is one more entry here; `args` turns the row's value into its arguments
// (none when the value is the program's own default).
const optionRows = [
  {
    name: "device",
    label: "Device",
    help: "The load device plugged into the console.",
    choices: [["c", "Cuttle Cart"], ["s", "Supercharger"]],
    initial: "c",
    args: (value) => ["-t" + value],
  },
  {
    name: "speed",
    label: "Speed",
    help: "Higher loads faster but needs a cleaner signal. If a load fails, try a lower one.",
    choices: [["0", "0"], ["1", "1"], ["2", "2"], ["3", "3"], ["4", "4"]],
    initial: "1",
    args: (value) => ["-f" + value],
  },
  {
    name: "rate",
    label: "Sample rate",
    help: "44100 Hz gives finer waveforms than 22050 Hz, which loads no faster. Choose 48000 Hz for a phone or board that plays at 48 kHz, so that it need not resample.",
    choices: [["44100", "44100 Hz"], ["22050", "22050 Hz"], ["48000", "48000 Hz"], ["96000", "96000 Hz"]],
    initial: "44100",
    args: (value) => (value === "22050" ? ["-k"] : value === "44100" ? [] : ["--rate=" + value]),
  },
  {
    name: "channels",
    label: "Channels",
    help: "On a stereo cable, the signal on the left and silence on the right often loads best.",
    choices: [["mono", "Mono"], ["left", "Left only"], ["both", "Both"], ["opposite", "Balanced"]],
    initial: "mono",
    args: (value) => (value === "mono" ? [] : ["--stereo=" + value]),
  },
  {
    name: "invert",
    label: "Polarity",
    help: "Some amplifiers turn the signal upside down; if loads fail, try it inverted.",
    choices: [["normal", "Normal"], ["inverted", "Inverted"]],
    initial: "normal",
    args: (value) => (value === "inverted" ? ["--invert"] : []),
  },
  {
    name: "volume",
    label: "Volume",
    help: "The level of the samples themselves; 10 is full scale.",
    range: { min: 1, max: 10 },
    initial: "10",
    args: (value) => (value === "10" ? [] : ["-v" + value]),
  },
];

// A row of large buttons, one per choice, that behaves as one radio group.
function choiceControl(row) {
  const group = document.createElement("div");
  group.className = "choices";
  for (const [value, text] of row.choices) {
    const label = document.createElement("label");
    const input = document.createElement("input");
    input.type = "radio";
    input.name = row.name;
    input.value = value;
    input.checked = value === row.initial;
    label.append(input, document.createElement("span"));
    label.lastChild.textContent = text;
    group.append(label);
  }
  return group;
}

function rangeControl(row) {
  const box = document.createElement("div");
  box.className = "range";
  const input = document.createElement("input");
  input.type = "range";
  input.name = row.name;
  input.min = row.range.min;
  input.max = row.range.max;
  input.value = row.initial;
  input.id = "option-" + row.name;
  input.setAttribute("aria-label", row.label);
  const shown = document.createElement("output");
  shown.htmlFor = input.id;
  shown.textContent = row.initial;
  input.addEventListener("input", () => { shown.textContent = input.value; });
  box.append(input, shown);
  return box;
}

// Puts one fieldset per row into the form, each help text tied to its controls.
function buildOptionRows(form) {
  for (const row of optionRows) {
    const fieldset = document.createElement("fieldset");
    fieldset.className = "option";
    const legend = document.createElement("legend");
    legend.textContent = row.label;
    const help = document.createElement("p");
    help.className = "help";
    help.id = "help-" + row.name;
    help.textContent = row.help;
    fieldset.setAttribute("aria-describedby", help.id);
    const control = row.range ? rangeControl(row) : choiceControl(row);
    for (const input of control.querySelectorAll("input")) input.setAttribute("aria-describedby", help.id);
    fieldset.append(legend, control, help);
    form.append(fieldset);
  }
}

// The arguments of the form's current values, in the table's order.
function optionArgs(form) {
  return optionRows.flatMap((row) => row.args(form.elements[row.name].value));
}

function optionValues(form) {
  return Object.fromEntries(optionRows.map((row) => [row.name, form.elements[row.name].value]));
}

// Sets the rows named in `values`; a value a row does not offer is left out.
function setOptionValues(form, values) {
  for (const row of optionRows) {
    const value = values[row.name];
    if (value === undefined) continue;
    const control = form.elements[row.name];
    if (control instanceof RadioNodeList) {
      const radio = [...control].find((each) => each.value === value);
      if (radio) radio.checked = true;
    } else if (Number(value) >= row.range.min && Number(value) <= row.range.max) {
      control.value = value;
      control.dispatchEvent(new Event("input"));
    }
  }
}

// The settings that suit each kind of player, from the robustness matrices (doc/players.md,
// its table "Which settings for my player"), each unlike the others. Rows left out keep their
// defaults.
const presets = [
  { name: "Phone, 48 kHz board", values: { speed: "1", rate: "48000" },
    note: "Phones and boards with a 48 kHz input: a 48000 Hz file needs no resampling and keeps the most room." },
  { name: "PC", values: { speed: "2" },
    note: "A lossless file arrives whole at any speed: speed 2 loads faster. Turn off every sound effect." },
  { name: "MP3 player, tape", values: { speed: "0" },
    note: "Speed 0 keeps the most room through an MP3 of 128 kbps and the noise of a tape; record a tape at full level." },
];

function presetDefaults() {
  return Object.fromEntries(optionRows.map((row) => [row.name, row.initial]));
}

function presetMatches(preset, values) {
  return Object.entries({ ...presetDefaults(), ...preset.values }).every(([name, value]) => values[name] === value);
}

// Buttons that set the form to a preset; `chosen` gets the preset after the form changed.
// The preset in effect is marked, for a screen reader too, whichever way it was set.
function buildPresets(box, form, chosen) {
  const buttons = presets.map((preset) => {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "button";
    button.textContent = preset.name;
    button.addEventListener("click", () => {
      setOptionValues(form, { ...presetDefaults(), ...preset.values });
      chosen(preset);
    });
    return button;
  });
  const mark = () => {
    const values = optionValues(form);
    presets.forEach((preset, i) => buttons[i].setAttribute("aria-pressed", String(presetMatches(preset, values))));
  };
  form.addEventListener("change", mark);
  form.addEventListener("input", mark);
  mark();
  box.append(...buttons);
}

// Options are remembered between visits where the browser keeps local storage.
const rememberedKey = "romsong.options";

function rememberOptions(form) {
  try {
    localStorage.setItem(rememberedKey, JSON.stringify(optionValues(form)));
  } catch {
    // Storage refused (a private window, a file page in some browsers): nothing to keep.
  }
}

function recallOptions(form) {
  try {
    setOptionValues(form, JSON.parse(localStorage.getItem(rememberedKey) || "{}"));
  } catch {
    // Nothing remembered, or nothing readable.
  }
}
