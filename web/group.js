// The load order list: each image with its size, arrows, a remove button, and dragging by
// its name, by mouse or touch; below it the group's one scheme menu. A moved image keeps
// the focus; a removed one can be brought back.

// The schemes -b can give every image of the group: those of the program's table for the
// images' size, when they are all of one size.
function schemesOfGroup() {
  const sizes = new Set(chosen.map((image) => image.bytes.length));
  if (sizes.size !== 1) return [];
  const [size] = sizes;
  return (tableValues?.schemes || []).filter((scheme) => scheme.size === size).map((scheme) => scheme.name);
}

// The group's scheme menu: the converter's choice for each image, or one scheme for all.
// A group of images of different sizes has no scheme they all take.
function showSchemeMenu() {
  const schemes = schemesOfGroup();
  const one = chosen.length === 1;
  page.scheme.replaceChildren(new Option(one ? "Chosen by the converter" : "Chosen by the converter for each image", ""),
    ...schemes.map((name) => new Option(one ? name : `${name} for every image`, name, false, name === groupScheme)));
  page.scheme.value = groupScheme;
  page.schemeRow.hidden = !schemes.length;
  page.mixedSizes.hidden = !chosen.length || schemes.length > 0;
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
    item.append(name, size,
      rowButton("↑", `Move ${image.name} up`, "up", i, i - 1),
      rowButton("↓", `Move ${image.name} down`, "down", i, i + 1),
      rowButton("✕", `Remove ${image.name}`, "remove", i, null));
    name.addEventListener("pointerdown", (event) => startDrag(event, item, i));
    return item;
  }));
  showSchemeMenu();
  page.groupSection.hidden = !chosen.length && !removed;
  page.clear.hidden = chosen.length < 2;
  page.undo.hidden = !removed;
  page.addLabel.hidden = page.add.hidden = !chosen.length;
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
