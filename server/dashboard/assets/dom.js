// Building the page. Everything here puts values in as text: a value that came from a player (a device
// model, a language, a receipt) can hold markup, and it must show as the characters it is.

/// An element with its class, text and attributes; children are elements or strings (put in as text).
export function el(tag, props = {}, children = []) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === "class") node.className = value;
    else if (key === "text") node.textContent = String(value);
    else if (key === "on") for (const [type, fn] of Object.entries(value)) node.addEventListener(type, fn);
    else node.setAttribute(key, value === true ? "" : String(value));
  }
  for (const child of children) {
    if (child !== null && child !== undefined) node.append(typeof child === "string" ? document.createTextNode(child) : child);
  }
  return node;
}

export function clear(node) {
  node.replaceChildren();
  return node;
}

/// A table from column descriptions {title, value(row) → text or element, num: right-aligned}.
export function table(columns, rows, { empty = "Nothing yet.", rowClass } = {}) {
  if (rows.length === 0) return el("p", { class: "empty", text: empty });
  const head = el("tr", {}, columns.map((c) => el("th", { class: c.num ? "num" : undefined, scope: "col", text: c.title })));
  const body = rows.map((row) =>
    el("tr", { class: rowClass ? rowClass(row) : undefined },
      columns.map((c) => {
        const value = c.value(row);
        const cell = el("td", { class: c.num ? "num" : undefined, "data-col": c.key || undefined, "data-label": c.title });
        if (value instanceof Node) cell.append(value);
        else cell.textContent = value === null || value === undefined ? "—" : String(value);
        return cell;
      })));
  // Wide tables lay each row out as a small card on a phone (dashboard.css).
  return el("table", { class: columns.length > 3 ? "stack" : undefined }, [el("thead", {}, [head]), el("tbody", {}, body)]);
}

export function statCard(label, value, note) {
  return el("div", { class: "stat card" }, [
    el("div", { class: "stat-label", text: label }),
    el("div", { class: "stat-value", text: value }),
    note ? el("div", { class: "stat-note", text: note }) : null,
  ]);
}

const whole = new Intl.NumberFormat("en-US");
export function count(n) {
  return whole.format(n);
}

/// Seconds as "41 s", "3 min 5 s" or "2 h 10 min".
export function duration(seconds) {
  if (seconds === null || seconds === undefined) return "—";
  const s = Math.round(seconds);
  if (s < 60) return `${s} s`;
  if (s < 3600) return `${Math.floor(s / 60)} min ${s % 60} s`;
  return `${Math.floor(s / 3600)} h ${Math.floor((s % 3600) / 60)} min`;
}

/// "1 player", "3 players".
export function players(n) {
  return `${count(n)} ${n === 1 ? "player" : "players"}`;
}

export function percent(part, whole) {
  return whole > 0 ? `${Math.round((100 * part) / whole)}%` : "—";
}

/// "2026-12-25" as "25 Dec" (the days are UTC dates).
export function shortDay(day) {
  const [y, m, d] = day.split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d)).toLocaleDateString("en-GB", { day: "numeric", month: "short", timeZone: "UTC" });
}

/// A time in milliseconds as "2026-12-25 14:03 UTC".
export function when(ms) {
  return new Date(ms).toISOString().slice(0, 16).replace("T", " ") + " UTC";
}
