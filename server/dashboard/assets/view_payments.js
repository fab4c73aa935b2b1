// Payments per day, and the devices and countries of the players. Models, languages and receipts were
// sent by players: they go into the page as text only (dom.js).
import { get } from "./api.js";
import { bars, series, colours, shortLabel } from "./charts.js";
import { clear, count, el, shortDay, statCard, table, when } from "./dom.js";

function amounts(list) {
  if (!list.length) return "—";
  return list.map((a) => (a.currency ? `${a.sum} ${a.currency}` : a.sum)).join(", ");
}

/// Sums per currency over days, exactly: the server sends decimal texts, added here as whole numbers
/// at the longest fraction's scale.
function totals(days) {
  const list = days.flatMap((d) => d.amounts);
  const scale = Math.max(0, ...list.map((a) => (a.sum.split(".")[1] || "").length));
  const unit = 10n ** BigInt(scale);
  const scaled = (text) => {
    const negative = text.startsWith("-");
    const [whole, frac = ""] = text.replace(/^[-+]/, "").split(".");
    const value = BigInt(whole || "0") * unit + BigInt((frac + "0".repeat(scale)).slice(0, scale) || "0");
    return negative ? -value : value;
  };
  const sums = new Map();
  for (const a of list) sums.set(a.currency, (sums.get(a.currency) || 0n) + scaled(a.sum));
  return [...sums].map(([currency, v]) => {
    const abs = v < 0n ? -v : v;
    const frac = scale ? "." + String(abs % unit).padStart(scale, "0") : "";
    return { currency, sum: `${v < 0n ? "-" : ""}${abs / unit}${frac}` };
  });
}

export async function showPayments(days) {
  const data = await get(`/api/payments?days=${days}`);
  const payments = data.days.reduce((n, d) => n + d.payments, 0);
  const subs = data.days.reduce((n, d) => n + d.subscriptions, 0);
  clear(document.getElementById("payments-stats")).append(
    statCard(`Payments in ${days} days`, count(payments)),
    statCard("Subscriptions", count(subs)),
    statCard("Revenue", amounts(totals(data.days))),
  );
  series("payments-chart", data.days.map((d) => shortDay(d.day)), [
    { label: "Purchases", data: data.days.map((d) => Math.max(0, d.payments - d.subscriptions)), colour: colours.mint },
    { label: "Subscriptions", data: data.days.map((d) => d.subscriptions), colour: colours.grape },
    { label: "Paying players", data: data.days.map((d) => d.players), colour: colours.sun, type: "line" },
  ], { stacked: true });
  clear(document.getElementById("payments-table")).append(table([
    { key: "when", title: "When", value: (p) => when(p.at) },
    { title: "Player", num: true, value: (p) => p.playerId },
    { title: "Price", num: true, value: (p) => (p.price === null ? null : p.currency ? `${p.price} ${p.currency}` : p.price) },
    { title: "Kind", value: (p) => (p.isSubscription ? "subscription" : "purchase") },
    { key: "receipt", title: "Receipt", value: (p) => el("span", { class: "receipt", text: p.receipt }) },
  ], data.recent, { empty: "No payment yet." }));
}

export async function showDevices() {
  const data = await get("/api/devices");
  const top = (list) => list.slice(0, 10);
  bars("devices-chart", top(data.devices).map((d) => shortLabel(d.model)), top(data.devices).map((d) => d.players), "Players");
  bars("countries-chart", top(data.countries).map((c) => c.country), top(data.countries).map((c) => c.players), "Players");
  clear(document.getElementById("devices-table")).append(table([
    { key: "model", title: "Model", value: (d) => d.model },
    { title: "Players", num: true, value: (d) => count(d.players) },
  ], data.devices));
  clear(document.getElementById("countries-table")).append(table([
    { key: "country", title: "Country", value: (c) => c.country },
    { title: "Players", num: true, value: (c) => count(c.players) },
  ], data.countries));
  clear(document.getElementById("languages-table")).append(table([
    { key: "lang", title: "Language", value: (l) => l.lang },
    { title: "Players", num: true, value: (l) => count(l.players) },
  ], data.languages));
}
