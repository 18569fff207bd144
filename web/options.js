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
  {
    name: "scheme",
    label: "Bankswitch scheme",
    help: "Leave it to the converter unless it picks the wrong one for a cartridge.",
    menu: [["", "Chosen by the converter"], ["2K", "2K (2K)"], ["CV", "CV (2K)"], ["4K", "4K (4K)"],
      ["F8SC", "F8SC (8K)"], ["F8", "F8 (8K)"], ["FE", "FE (8K)"], ["3F", "3F (8K)"], ["E0", "E0 (8K)"],
      ["FANR", "FANR (8K)"], ["FA", "FA (12K)"], ["F6SC", "F6SC (16K)"], ["F6", "F6 (16K)"],
      ["E7", "E7 (16K)"], ["E7NR", "E7NR (16K)"], ["F4SC", "F4SC (32K)"], ["F4", "F4 (32K)"],
      ["MB", "MB (64K)"]],
    initial: "",
    args: (value) => (value ? ["-b" + value] : []),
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

function menuControl(row) {
  const select = document.createElement("select");
  select.name = row.name;
  select.setAttribute("aria-label", row.label);
  for (const [value, text] of row.menu) select.add(new Option(text, value, false, value === row.initial));
  return select;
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

// Puts one fieldset per row into the form.
function buildOptionRows(form) {
  for (const row of optionRows) {
    const fieldset = document.createElement("fieldset");
    fieldset.className = "option";
    const legend = document.createElement("legend");
    legend.textContent = row.label;
    const help = document.createElement("p");
    help.className = "help";
    help.textContent = row.help;
    const control = row.range ? rangeControl(row) : row.menu ? menuControl(row) : choiceControl(row);
    fieldset.append(legend, control, help);
    form.append(fieldset);
  }
}

// The arguments of the form's current values, in the table's order.
function optionArgs(form) {
  return optionRows.flatMap((row) => row.args(form.elements[row.name].value));
}
