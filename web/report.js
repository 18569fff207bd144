// Reads a run's JSON report (romsong --report; its form is doc/report.schema.json) and
// explains a group that was not converted in words for someone holding cartridge images:
// by the group's status and the sizes each device takes, from the program's own tables.

const deviceNames = { c: "Cuttle Cart", s: "Supercharger" };

function sizeList(sizes) {
  return sizes.slice(0, -1).map((size) => size.toLocaleString("en")).join(", ") + " or " +
    sizes.at(-1).toLocaleString("en") + " bytes";
}

function bytesText(count) {
  return `${count.toLocaleString("en")} bytes`;
}

// The sizes the device takes, from the program's tables.
function deviceSizes(tables, device) {
  return device === "s" ? tables.superchargerSizes : tables.cuttleCartSizes;
}

// The first image whose size the device does not take.
function misfitOf(images, tables, device) {
  return images.find((image) => !deviceSizes(tables, device).includes(image.bytes.length));
}

// What a file that is no cartridge image seems to be, by its first bytes: "It is a text
// file, not a cartridge image." or "".
function notAnImage(image) {
  const found = sniffFile(image.bytes);
  if (found.audio) return ` It is a ${found.format} recording, not a cartridge image: check it under "Check a recording".`;
  return found.kind ? ` It is ${found.kind}, not a cartridge image.` : "";
}

// "2K, 4K, 8K, 12K, 16K, 32K or 64K, or a load image of 6,144, 8,448 or 32,767 bytes": the
// sizes of the program's schemes, and the other sizes the Cuttle Cart takes.
function cuttleCartSizeText(tables) {
  const schemeSizes = [...new Set(tables.schemes.map((scheme) => scheme.size))].sort((a, b) => a - b);
  const loadImages = tables.cuttleCartSizes.filter((size) => !schemeSizes.includes(size));
  const either = (list) => list.slice(0, -1).join(", ") + " or " + list.at(-1);
  return `${either(schemeSizes.map((size) => size / 1024 + "K"))}, or a load image of ${either(loadImages.map((size) => size.toLocaleString("en")))} bytes`;
}

// The explanation of a group the run did not convert, with what to do, or null when it
// converted. `images` are the group's images with their real names, in load order.
function explainGroup(group, images, tables, device) {
  if (!group) return "The converter made no WAV from these images. Its lines below say why.";
  if (group.status === "converted") return null;
  const misfit = misfitOf(images, tables, device);
  if (misfit && device === "s") {
    return `${misfit.name} (${bytesText(misfit.bytes.length)}) is not a size the Supercharger takes ` +
      `(${sizeList(tables.superchargerSizes)}), so the converter made no WAV.${notAnImage(misfit)} Images of ` +
      "bankswitched cartridges (8K, 16K, 32K, 64K) load with the Cuttle Cart: choose it under Device.";
  }
  if (misfit) {
    const what = notAnImage(misfit) || " The file may not be a cartridge image, or it may carry extra bytes that " +
      "some tools add in front.";
    return `${misfit.name} (${bytesText(misfit.bytes.length)}) is not a size of cartridge image the Cuttle Cart ` +
      `takes: ${cuttleCartSizeText(tables)}.${what}`;
  }
  return "The converter could not convert this group; its lines below say why.";
}

// The loads of a converted group, with the images' real names in load order.
function loadsOf(group, images) {
  return group.images.map((load, i) => ({
    name: images[i].name,
    scheme: load.scheme,
    title: load.title || "",
    pages: load.pagesSent,
    startAddress: load.startAddress,
    startSeconds: load.loadStartSeconds,
  }));
}

// The name the download keeps: the first image's real name up to its extension, as the
// program names its output after its first image.
function outputNameFor(firstName) {
  const dot = firstName.indexOf(".", 1);
  return (dot > 0 ? firstName.slice(0, dot) : firstName) + ".wav";
}
