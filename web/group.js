// The load order list: each image with its size, its scheme menu (the schemes of its size,
// from the program's table), arrows, a remove button, and dragging by its name, by mouse
// or touch. A moved image keeps the focus; a removed one can be brought back.

function schemeMenu(image, index) {
  const select = document.createElement("select");
  select.className = "scheme";
  select.setAttribute("aria-label", `Bankswitch scheme of ${image.name}`);
  select.add(new Option("Scheme: chosen by the converter", ""));
  const schemes = (tableValues?.schemes || []).filter((scheme) => scheme.size === image.bytes.length);
  for (const scheme of schemes) select.add(new Option(`Scheme ${scheme.name}`, scheme.name, false, scheme.name === image.scheme));
  select.value = image.scheme;
  select.hidden = !schemes.length;
  select.addEventListener("change", () => {
    chosen[index].scheme = select.value;
    convert().then(() => focusInRow(index, ".scheme"));
  });
  return select;
}

// A button that moves the image at `from` to `to`, or removes it when `to` is null.
function rowButton(text, label, className, from, to) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "button small " + className;
  button.textContent = text;
  button.setAttribute("aria-label", label);
  button.disabled = to !== null && (to < 0 || to >= chosen.length);
  button.addEventListener("click", () => (to === null ? removeImage(from) : moveImage(from, to, "." + className)));
  return button;
}

function moveImage(from, to, focusClass) {
  const [image] = chosen.splice(from, 1);
  chosen.splice(to, 0, image);
  convert().then(() => focusInRow(to, focusClass));
}

function removeImage(index) {
  const [image] = chosen.splice(index, 1);
  removed = { image, index };
  setWrapping(page.undoText, `Removed ${image.name}.`);
  convert().then(() => {
    if (chosen.length) focusInRow(Math.min(index, chosen.length - 1), ".remove"); else page.undoButton.focus();
  });
}

// Puts the focus on the control of that class in row `index`, or on the row's other
// arrow when that one is disabled at the end of the list.
function focusInRow(index, selector) {
  const row = page.group.children[index];
  if (!row) return;
  const wanted = row.querySelector(selector);
  const control = wanted && !wanted.disabled ? wanted : row.querySelector("button:not(:disabled)");
  control?.focus();
}

function showGroup() {
  page.group.replaceChildren(...chosen.map((image, i) => {
    const item = document.createElement("li");
    const name = document.createElement("span");
    name.className = "name";
    setWrapping(name, image.name);
    name.title = "Drag to reorder";
    const size = document.createElement("span");
    size.className = "size";
    size.textContent = `${image.bytes.length.toLocaleString("en")} bytes`;
    item.append(name, size, schemeMenu(image, i),
      rowButton("↑", `Move ${image.name} up`, "up", i, i - 1),
      rowButton("↓", `Move ${image.name} down`, "down", i, i + 1),
      rowButton("✕", `Remove ${image.name}`, "remove", i, null));
    name.addEventListener("pointerdown", (event) => startDrag(event, item, i));
    return item;
  }));
  page.groupSection.hidden = !chosen.length && !removed;
  page.clear.hidden = chosen.length < 2;
  page.undo.hidden = !removed;
  page.addLabel.hidden = !chosen.length;
  setWrapping(page.picked, pickedText());
}

// Dragging a name: the row follows the pointer, and where it is let go it takes the place
// of the row under it.
function startDrag(event, item, from) {
  if (chosen.length < 2) return;
  event.preventDefault();
  const handle = event.currentTarget;
  handle.setPointerCapture(event.pointerId);
  item.classList.add("dragged");
  const startY = event.clientY;
  const rows = [...page.group.children].map((row) => row.getBoundingClientRect());
  // Its new index: that of the row under the pointer, the first or last beyond the list.
  const target = (y) => {
    const under = rows.findIndex((rect) => y < rect.bottom);
    return y < rows[0].top ? 0 : under < 0 ? rows.length - 1 : under;
  };
  const move = (moved) => { item.style.transform = `translateY(${moved.clientY - startY}px)`; };
  const end = (ended) => {
    handle.removeEventListener("pointermove", move);
    handle.removeEventListener("pointerup", end);
    handle.removeEventListener("pointercancel", end);
    item.classList.remove("dragged");
    item.style.transform = "";
    const to = target(ended.clientY);
    if (ended.type === "pointerup" && to !== from) moveImage(from, to, ".up");
  };
  handle.addEventListener("pointermove", move);
  handle.addEventListener("pointerup", end);
  handle.addEventListener("pointercancel", end);
}
