// The values the studio changes without a release: remote settings, live tune and the minimum client
// version, each with an input for its kind; and the audit log of every change.
import { get, post } from "./api.js";
import { clear, el, table, when } from "./dom.js";

const groups = [
  { id: "remote", title: "Remote settings", hint: "Sent in the handshake's settings; a setting without a value uses the game's default." },
  { id: "liveTune", title: "Live tune", hint: "How the game picks its rendering quality on each device." },
  { id: "client", title: "Client", hint: "Players on an older version than the minimum are asked to update." },
];

const notes = {
  qualitySetting: "One quality (1 to 10) for every device, or let each device tune itself.",
  minClientVersion: "0 means no minimum.",
  liveTuneEnabled: "Whether devices measure their frame rate and tune their quality.",
};

function shown(value, setting) {
  if (value !== null && value !== undefined) return JSON.stringify(value);
  return setting && setting.kind === "quality" ? "each device's own tuning" : "unset";
}

function input(setting) {
  const id = `setting-${setting.key}`;
  const current = setting.value ?? setting.default;
  switch (setting.kind) {
    case "bool": {
      const box = el("input", { id, type: "checkbox", class: "switch", role: "switch" });
      box.checked = Boolean(current);
      return box;
    }
    case "int":
      return el("input", { id, type: "number", step: 1, min: setting.min, max: setting.max, value: current ?? "", inputmode: "numeric" });
    case "version":
      return el("input", { id, type: "number", step: "any", min: 0, max: 100000, value: current ?? 0, inputmode: "decimal" });
    case "quality": {
      const select = el("select", { id }, [el("option", { value: "", text: "Each device tunes itself" })]);
      for (let q = 1; q <= 10; ++q) select.append(el("option", { value: q, text: String(q) }));
      select.value = current === null || current === undefined ? "" : String(current);
      return select;
    }
    default: {
      const area = el("textarea", { id, rows: 3, maxlength: setting.maxLength });
      area.value = current ?? "";
      return area;
    }
  }
}

/// The typed value of an input, or an error text for the user.
function read(setting, field) {
  switch (setting.kind) {
    case "bool":
      return { value: field.checked };
    case "int": {
      const n = Number(field.value);
      if (field.value.trim() === "" || !Number.isInteger(n) || n < setting.min || n > setting.max)
        return { error: `a whole number from ${setting.min} to ${setting.max}` };
      return { value: n };
    }
    case "version": {
      const n = Number(field.value);
      if (field.value.trim() === "" || !Number.isFinite(n) || n < 0 || n > 100000) return { error: "a number from 0 to 100000" };
      return { value: n };
    }
    case "quality":
      return { value: field.value === "" ? null : Number(field.value) };
    default:
      if (setting.maxLength && field.value.length > setting.maxLength) return { error: `at most ${setting.maxLength} characters` };
      return { value: field.value };
  }
}

/// The word beside a switch, following it.
function switchLabel(field, setting) {
  if (setting.kind !== "bool") return null;
  const label = el("label", { for: field.id, class: "switch-label" });
  const update = () => (label.textContent = field.checked ? "on" : "off");
  field.addEventListener("change", update);
  update();
  return label;
}

function settingRow(setting) {
  const field = input(setting);
  const status = el("span", { class: "form-status", role: "status" });
  const current = el("span", { class: "setting-current" });
  const showCurrent = () => {
    current.textContent = setting.value === null ? `unset: the game uses ${shown(setting.default, setting)}` : `now ${shown(setting.value)}`;
  };
  showCurrent();
  const send = async (value) => {
    status.className = "form-status";
    status.textContent = "Saving…";
    try {
      const answer = await post("/api/settings", { key: setting.key, value });
      setting.value = answer.new;
      showCurrent();
      status.classList.add("form-ok");
      status.textContent = "Saved.";
    } catch (error) {
      status.classList.add("form-error");
      status.textContent = error.message;
    }
  };
  const save = el("button", { class: "button primary small", type: "submit", text: "Save" });
  const actions = [save];
  if (setting.group === "remote") {
    actions.push(el("button", {
      class: "button small", type: "button", text: "Use default",
      on: { click: () => send(null) },
    }));
  }
  const form = el("form", { class: "setting", "data-key": setting.key, novalidate: true }, [
    el("div", { class: "setting-head" }, [
      el("label", { for: field.id, class: "setting-key", text: setting.key }),
      el("span", { class: "pill", text: setting.kind }),
    ]),
    notes[setting.key] ? el("p", { class: "hint", text: notes[setting.key] }) : null,
    el("div", { class: "setting-input" }, [field, switchLabel(field, setting)]),
    el("div", { class: "form-row" }, [...actions, current, status]),
  ]);
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const { value, error } = read(setting, field);
    if (error) {
      status.className = "form-status form-error";
      status.textContent = `${setting.key}: ${error}.`;
      return;
    }
    send(value);
  });
  return form;
}

export async function showSettings() {
  const { settings } = await get("/api/settings");
  const root = clear(document.getElementById("settings-groups"));
  for (const group of groups) {
    const mine = settings.filter((s) => s.group === group.id);
    if (!mine.length) continue;
    root.append(el("div", { class: "card settings-group", "data-group": group.id }, [
      el("h2", { text: group.title }),
      el("p", { class: "hint", text: group.hint }),
      ...mine.map(settingRow),
    ]));
  }
}

export async function showAudit() {
  const { entries } = await get("/api/audit?limit=200");
  clear(document.getElementById("audit-table")).append(table([
    { key: "when", title: "When", value: (e) => when(e.at) },
    { title: "Who", value: (e) => e.who },
    { key: "what", title: "What", value: (e) => el("code", { text: e.what }) },
    { title: "Old", value: (e) => shown(e.old) },
    { title: "New", value: (e) => shown(e.new) },
  ], entries, { empty: "No change yet." }));
}
