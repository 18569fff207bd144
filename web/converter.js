// Runs the converter, compiled to WebAssembly (romsong.js), by its command line. One
// instance serves every run and every check: it is made once, when the page opens, and
// each run leaves its folder empty for the next.

// The folder the images are written to and the program runs in.
const workFolder = "/work";

// Console lines go to whichever run is under way.
let consoleLines = [];
let instance = null;

function romsongInstance() {
  instance ??= createRomsong({
    thisProgram: "romsong",
    print: (text) => consoleLines.push({ stream: "out", text }),
    printErr: (text) => consoleLines.push({ stream: "err", text }),
  }).then((program) => {
    program.FS.mkdir(workFolder);
    program.FS.chdir(workFolder);
    return program;
  });
  return instance;
}

function emptyFolder(fs) {
  for (const name of fs.readdir(".")) if (name !== "." && name !== "..") fs.unlink(name);
}

// images: [{name, bytes}] written into the folder under these names; args: the command
// line after the program name. Resolves to the exit status, the console text in the order
// printed ({stream: "out" | "err", text} per line), the report --report asks for (held in
// memory: its text, or null) and the audio it made as a Blob (held in memory in place of
// its file; null when it made none).
async function runRomsong(args, images) {
  const program = await romsongInstance();
  const fs = program.FS;
  emptyFolder(fs);
  for (const image of images) fs.writeFile(image.name, image.bytes);
  consoleLines = [];
  const status = program.callMain(args);
  const size = program._outputSize();
  const at = program._outputBytes();
  const audio = size ? new Blob([program.HEAPU8.subarray(at, at + size)], { type: "audio/wav" }) : null;
  const report = program.UTF8ToString(program._runReport()) || null;
  emptyFolder(fs);
  return { status, lines: consoleLines, report, audio };
}

// The verifier's reading of a recording's interleaved samples ({samples: their bytes,
// encoding, frames, channels, sampleRate}): {json, lines} (the text report's lines).
async function verifySamples(name, recording) {
  const program = await romsongInstance();
  consoleLines = [];
  const at = program._malloc(recording.samples.byteLength);
  try {
    program.HEAPU8.set(recording.samples, at);
    const json = program.ccall("checkRecording", "string", ["string", "number", "number", "number", "number", "number"],
      [name, at, recording.frames, recording.channels, recording.sampleRate, recording.encoding]);
    return { json: JSON.parse(json), lines: consoleLines.map((line) => line.text) };
  } finally {
    program._free(at);
  }
}

// The verifier reading samples as they arrive, for "Listen": resolves to {feed(samples),
// end()} once the instance is ready. feed decodes a block of mono float samples at once
// and returns what has arrived so far ({loads: [{pageCount, pagesRight, ended}],
// stopped}); end gives what verifySamples gives of all the samples fed.
async function startLiveCheck(name, sampleRate) {
  const program = await romsongInstance();
  const lines = [];
  // The report's lines are printed as loads end, between other runs and checks.
  const call = (...args) => {
    const others = consoleLines;
    consoleLines = lines;
    try {
      return program.ccall(...args);
    } finally {
      consoleLines = others;
    }
  };
  call("listenStart", null, ["string", "number"], [name, sampleRate]);
  let at = 0, room = 0;  // one buffer in the instance's memory, for a block at a time
  return {
    feed(samples) {
      if (samples.length > room) {
        program._free(at);
        room = samples.length;
        at = program._malloc(room * 4);
      }
      program.HEAPU8.set(new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength), at);
      return JSON.parse(call("listenFeed", "string", ["number", "number"], [at, samples.length]));
    },
    end() {
      program._free(at);
      const json = JSON.parse(call("listenFinish", "string", [], []));
      return { json, lines: lines.map((line) => line.text) };
    },
  };
}

// The program's tables: its schemes, the sizes each device takes, the verifier's levels and
// rates, and its words for a failure on the page.
async function programTables() {
  const program = await romsongInstance();
  return JSON.parse(program.ccall("programTables", "string", [], []));
}
