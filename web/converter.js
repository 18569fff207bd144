// Runs the converter, compiled to WebAssembly (romsong.js), by its command line. Each run
// gets a fresh instance: the program keeps process-wide state, as a process would.

// The folder the images are written to and the program runs in.
const workFolder = "/work";

// images: [{name, bytes}] written into the folder under these names; args: the command
// line after the program name. Resolves to the exit status, the console text in the order
// printed ({stream: "out" | "err", text} per line) and the files the run wrote.
async function runRomsong(args, images) {
  const lines = [];
  const program = await createRomsong({
    thisProgram: "romsong",
    print: (text) => lines.push({ stream: "out", text }),
    printErr: (text) => lines.push({ stream: "err", text }),
  });
  const fs = program.FS;
  fs.mkdir(workFolder);
  fs.chdir(workFolder);
  for (const image of images) fs.writeFile(image.name, image.bytes);
  const status = program.callMain(args);
  const written = fs.readdir(".")
    .filter((name) => name !== "." && name !== ".." && !images.some((image) => image.name === name))
    .map((name) => ({ name, bytes: fs.readFile(name) }));
  return { status, lines, written };
}
