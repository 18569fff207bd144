// The files inside a .zip, read from its central directory: stored ones as they are,
// deflated ones through the browser's DecompressionStream. Folders and names that end in a
// slash are left out; the entries keep the archive's order.

function isZip(bytes) {
  return bytes.length >= 22 && bytes[0] === 0x50 && bytes[1] === 0x4B && bytes[2] === 0x03 && bytes[3] === 0x04;
}

// The end of central directory record: the last "PK\5\6" within the comment's reach.
function directoryEnd(fields) {
  for (let at = fields.byteLength - 22; at >= Math.max(0, fields.byteLength - 22 - 65535); --at) {
    if (fields.getUint32(at, true) === 0x06054B50) return at;
  }
  throw new Error("the zip archive has no directory; it may be cut short");
}

async function inflated(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// [{name, bytes}] of the archive's files, the names without their folders.
async function zipEntries(bytes) {
  const fields = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = directoryEnd(fields);
  const count = fields.getUint16(end + 10, true);
  let at = fields.getUint32(end + 16, true);
  const names = new TextDecoder();
  const entries = [];
  for (let i = 0; i < count; ++i) {
    if (fields.getUint32(at, true) !== 0x02014B50) throw new Error("the zip archive's directory is damaged");
    const method = fields.getUint16(at + 10, true);
    const packed = fields.getUint32(at + 20, true);
    const nameLength = fields.getUint16(at + 28, true);
    const extraLength = fields.getUint16(at + 30, true);
    const commentLength = fields.getUint16(at + 32, true);
    const local = fields.getUint32(at + 42, true);
    const path = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extraLength + commentLength;
    if (path.endsWith("/")) continue;
    const dataAt = local + 30 + fields.getUint16(local + 26, true) + fields.getUint16(local + 28, true);
    const data = bytes.subarray(dataAt, dataAt + packed);
    if (method !== 0 && method !== 8) throw new Error(`${path} is packed in a way the page does not read (method ${method})`);
    entries.push({ name: path.slice(path.lastIndexOf("/") + 1), bytes: method === 0 ? data.slice() : await inflated(data) });
  }
  return entries;
}
