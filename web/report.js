// Reads a run's JSON report (romsong --report; its form is doc/report.schema.json) and
// explains a group that was not converted in words for someone holding cartridge images:
// by the group's status and the sizes each device takes, from the program's own tables.

const deviceNames = { c: "Cuttle Cart", s: "Supercharger" };

function sizeList(sizes) {
  return sizes.map((size) => size.toLocaleString("en")).join(", ") + " bytes";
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

// The explanation of a group the run did not convert: {message, explanation}, or null when
// it converted. `images` are the group's images with their real names, in load order.
function explainGroup(group, images, tables, device) {
  if (!group) return { message: "", explanation: "The converter made no WAV from these images." };
  if (group.status === "converted") return null;
  const misfit = misfitOf(images, tables, device);
  const message = group.message || "";
  if (misfit && device === "s") {
    return {
      message,
      explanation: `${misfit.name} (${bytesText(misfit.bytes.length)}) is not a size the Supercharger takes ` +
        `(${sizeList(tables.superchargerSizes)}), so the converter made no WAV. Images of bankswitched ` +
        "cartridges (8K, 16K, 32K, 64K) load with the Cuttle Cart.",
    };
  }
  if (misfit) {
    return {
      message,
      explanation: `${misfit.name} (${bytesText(misfit.bytes.length)}) is not a size of cartridge image the ` +
        `Cuttle Cart takes (${sizeList(tables.cuttleCartSizes)}). The file may not be a cartridge image, ` +
        "or it may carry extra bytes that some tools add in front.",
    };
  }
  return { message, explanation: "The converter could not convert this group; its message says why." };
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
