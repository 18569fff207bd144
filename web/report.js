// Reads what the converter printed and wrote: the loads of a group (scheme, title, pages),
// the WAV's load time, and, when it stopped or skipped an image, its message with a plain
// explanation. The page runs it at detail level 3 (-d3), which prints a header block per
// load and one line per page sent.

// One record per load, in the group's order. groupText and outputName identify the status
// line ("a.bin+b.bin -> a.wav"), after which the first load's title is printed.
function readLoads(lines, groupText, outputName) {
  const loads = [];
  const statusLine = groupText + " -> " + outputName;
  let title = "";
  for (const { stream, text } of lines) {
    if (stream !== "out") continue;
    const field = (name) => {
      const found = text.match(new RegExp(name + "\\s*= \\$?(\\S+)"));
      return found ? found[1] : null;
    };
    if (text.startsWith(" - bank ")) {
      if (loads.length) loads[loads.length - 1].pages += 1;
    } else if (text.startsWith("  Bankswitch type")) {
      loads.push({ scheme: field("Bankswitch type"), title, pages: 0 });
      title = "";
    } else if (text.startsWith("  File size")) {
      loads[loads.length - 1].startAddress = field("Start address");
    } else if (text.startsWith(statusLine + "- ")) {
      title = text.slice(statusLine.length + 2);
    } else if (text.startsWith("- ")) {
      title = text.slice(2);
    }
  }
  return loads;
}

// A WAV's playing time in seconds, from its byte rate and data length fields.
function wavSeconds(bytes) {
  const fields = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return fields.getUint32(40, true) / fields.getUint32(28, true);  // data bytes over bytes per second
}

const cuttleCartSizes = [2048, 4096, 6144, 8192, 8448, 12288, 16384, 32767, 32768, 65536];
const superchargerSizes = [2048, 4096, 6144, 8448, 32767];

function sizeList(sizes) {
  return sizes.map((size) => size.toLocaleString("en")).join(", ") + " bytes";
}

// The first image whose size the device does not take, as "name (N bytes)".
function misfit(images, sizes) {
  const image = images.find((each) => !sizes.includes(each.bytes.length));
  return image ? `${image.name} (${image.bytes.length.toLocaleString("en")} bytes)` : "One of the images";
}

// What each of the program's messages means to someone holding a cartridge image, and what
// to try. Matched against the message line; the first match explains it.
const explanations = [
  [/Source \.bin file must be/, (images) =>
    `${misfit(images, cuttleCartSizes)} is not a size of cartridge image the Cuttle Cart takes ` +
    `(${sizeList(cuttleCartSizes)}). The file may not be a cartridge image, or it may carry ` +
    "extra bytes that some tools add in front."],
  [/Invalid file size for Supercharger/, (images) =>
    `${misfit(images, superchargerSizes)} is not a size the Supercharger takes ` +
    `(${sizeList(superchargerSizes)}), so the converter made no WAV. ` +
    "Images of bankswitched cartridges (8K, 16K, 32K, 64K) load with the Cuttle Cart."],
  [/Bankswitch scheme (\S+) is not legal for a (\d+)K ROM/, (images, found) =>
    `The bankswitch scheme ${found[1]} is for images of another size; this image is ${found[2]}K. ` +
    "Let the converter choose the scheme, or pick one made for this size."],
  [/load header page .* names/, () =>
    "The image's load header page lists more pages than a load can place. The file is damaged " +
    "or not a load image."],
  [/also an image of this run/, () =>
    "The WAV would get the name of one of the images. Rename that image and choose it again."],
  [/longer than \d+ characters/, () =>
    "The images' names are too long together. Rename them to shorter names and choose them again."],
];

// The message to show for a run: null when it converted everything it was given. A run that
// wrote no WAV always gets one, with the program's last line when nothing else fits.
function explainRun(result, images) {
  const said = result.lines.map((line) => line.text);
  for (const [pattern, explain] of explanations) {
    const line = said.find((text) => pattern.test(text));
    if (line !== undefined) {
      return { message: line.replace(/^.* -> /, ""), explanation: explain(images, line.match(pattern)) };
    }
  }
  if (result.status === 0 && result.written.length) return null;
  return {
    message: said.length ? said[said.length - 1] : `The converter ended with status ${result.status}.`,
    explanation: "The converter made no WAV from these images.",
  };
}
