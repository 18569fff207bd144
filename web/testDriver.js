// Evaluated in the real page by web/pageTest.py: works its controls as a user would and
// reads back what it shows and offers for download.

function waitUntilSettled(section = document.getElementById("signal")) {
  return new Promise((resolve) => {
    const look = () => (section.dataset.state === "busy" ? setTimeout(look, 10) : resolve());
    look();
  });
}

function pickFiles(images) {
  const transfer = new DataTransfer();
  for (const { name, base64 } of images) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    transfer.items.add(new File([bytes], name));
  }
  const pick = document.getElementById("pick");
  pick.files = transfer.files;
  pick.dispatchEvent(new Event("change"));
}

function setOption(name, value) {
  const form = document.getElementById("options");
  const control = form.elements[name];
  if (control instanceof RadioNodeList) {
    [...control].find((radio) => radio.value === value).checked = true;
  } else {
    control.value = value;
  }
  form.dispatchEvent(new Event("change"));
}

function base64Of(blob) {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(",") + 1));
    reader.readAsDataURL(blob);
  });
}

// The audio element's length of the offered WAV, once it has read it; NaN when it cannot.
function playerSeconds() {
  const audio = document.getElementById("audio");
  return new Promise((resolve) => {
    if (audio.readyState >= HTMLMediaElement.HAVE_METADATA) resolve(audio.duration);
    audio.addEventListener("loadedmetadata", () => resolve(audio.duration), { once: true });
    audio.addEventListener("error", () => resolve(NaN), { once: true });
  });
}

// testCase: {images: [{name, base64}] in the order chosen, moves: [[index, "up" | "down"]],
// options: {row name: value}}.
async function runCase(testCase) {
  let remove;
  while ((remove = document.querySelector("#group li button:last-child"))) remove.click();
  pickFiles(testCase.images);
  await waitUntilSettled();
  for (const [index, direction] of testCase.moves) {
    const item = document.querySelectorAll("#group li")[index];
    item.querySelector(`button:nth-of-type(${direction === "up" ? 1 : 2})`).click();
  }
  for (const [name, value] of Object.entries(testCase.options)) setOption(name, value);
  await waitUntilSettled();

  const shown = (id) => !document.getElementById(id).hidden;
  const text = (selector) => document.querySelector(selector).textContent;
  const link = document.getElementById("download");
  return {
    state: document.getElementById("signal").dataset.state,
    command: text("#command"),
    group: [...document.querySelectorAll("#group .name")].map((name) => name.textContent),
    loads: shown("result") ? [...document.querySelectorAll("#loads li")].map((item) => [
      item.dataset.scheme, Number(item.dataset.pages), item.dataset.title]) : [],
    loadTime: shown("result") ? text("#loadTime") : null,
    playerSeconds: shown("result") ? await playerSeconds() : null,
    wav: shown("result")
      ? { name: link.download, base64: await base64Of(await (await fetch(link.href)).blob()) }
      : null,
    problem: shown("problem")
      ? { message: text("#problem .message"), explanation: text("#problem .explanation") }
      : null,
  };
}

// Chooses {name, base64} as the recording to check; returns what the section shows.
async function runCheck(recording) {
  const section = document.getElementById("check");
  const transfer = new DataTransfer();
  transfer.items.add(new File([Uint8Array.from(atob(recording.base64), (c) => c.charCodeAt(0))], recording.name));
  const pick = document.getElementById("recording");
  pick.files = transfer.files;
  pick.dispatchEvent(new Event("change"));
  await waitUntilSettled(section);
  return {
    state: section.dataset.state,
    status: document.getElementById("checkStatus").textContent,
    report: document.getElementById("checkReport").textContent,
  };
}
